// DS_Entry, the single export of each data source. Compiled into each .ds beside its model.

#include "twain/DataSource.h"

namespace {

// Constructed when the library is loaded and destroyed when it is unloaded.
deskmate::twain::DataSource g_source(deskmate::twain::ThisModel());

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(pTW_IDENTITY pOrigin,
                                                                     TW_UINT32 DG, TW_UINT16 DAT,
                                                                     TW_UINT16 MSG,
                                                                     TW_MEMREF pData) {
    // Nothing may unwind into the source manager.
    try {
        return g_source.Entry(pOrigin, DG, DAT, MSG, pData);
    } catch (...) {
        return TWRC_FAILURE;
    }
}
