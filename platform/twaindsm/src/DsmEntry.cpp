#include "twaindsm/DsmEntry.h"

#include <exception>
#include <new>

#include "SourceManager.h"

extern "C" TWAINDSM_API TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG,
                                            TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
    // Nothing may unwind into the caller, which may be a C program or a data source.
    try {
        return deskmate::platform::SourceManager::Instance().Entry(pOrigin, pDest, DG, DAT, MSG,
                                                                   pData);
    } catch (...) {
        return TWRC_FAILURE;
    }
}
