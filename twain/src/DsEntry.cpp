// DS_Entry, the single export of each data source. Compiled into each .ds beside its model.

#include "twain/AcquisitionDialogFactory.h"
#include "twain/DataSource.h"
#ifdef DESKMATE_TWAIN_VIRTUAL_SCANNER
#include "twain/NoUiAcquisition.h"
#endif

namespace {

using deskmate::twain::AcquisitionHost;
using deskmate::twain::AcquisitionWindow;

// The window shown at MSG_ENABLEDS. The sources built for the tests put the windowless virtual
// scanner in front of it; the shipped ones always show the dialog.
std::unique_ptr<AcquisitionWindow> CreateWindow(AcquisitionHost& host) {
#ifdef DESKMATE_TWAIN_VIRTUAL_SCANNER
    if (auto window = deskmate::twain::NoUiAcquisition::CreateIfAsked(host)) return window;
#endif
    return deskmate::twain::CreateAcquisitionDialog(host);
}

// Constructed when the library is loaded and destroyed when it is unloaded.
deskmate::twain::DataSource g_source(deskmate::twain::ThisModel(), CreateWindow);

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
