/* The source manager's only export. Applications call it for every triplet (pDest null for the
 * manager's own, the opened source otherwise); data sources call it with DAT_NULL to announce
 * their notifications (see twain.h). */
#ifndef DESKMATE_DSMENTRY_H
#define DESKMATE_DSMENTRY_H

#include "twaindsm/twain.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TWAINDSM_BUILDING)
#define TWAINDSM_API __attribute__((visibility("default")))
#else
#define TWAINDSM_API
#endif

TWAINDSM_API TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG,
                                 TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);

#ifdef __cplusplus
}
#endif

#endif /* DESKMATE_DSMENTRY_H */
