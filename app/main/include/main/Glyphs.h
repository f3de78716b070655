#pragma once
// The panel's pictures: simple vector glyphs of our own, drawn at whatever size they are shown
// (crisp on any screen scale). The glyph lists keep the indexes the panel relies on.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace deskmate::main {

// ImageListScan: 0 monochrome scan, 1 colour scan.
QIcon ScanGlyph(int index);
// ImageListFeed: 0 landscape installation, 1 vertical installation.
QIcon FeedGlyph(int index);
// ImgListMark by marker colour index: 0 none (white), 1 red, 2 green, 3 blue, 4 black.
QIcon MarkGlyph(int index);
QIcon SettingsGlyph();
QIcon ControlPanelGlyph();
QIcon HelpGlyph();
QIcon MinimiseGlyph();
QIcon CloseGlyph();
// ImageListTray: 0 no board, 1 board connected.
QIcon TrayGlyph(int index);
QPixmap LogoPicture(int height);
// The panel's small icon: the tray glyph, its dot green while a board is connected.
QPixmap MiniIconPicture(int size, bool connected);
// The windows' and the launcher's icon.
QIcon ApplicationIcon();
// The panel background; its colour at (0, 0) is what the T-30 panel keeper compares against.
QPixmap BackgroundPicture(int width, int height);
QColor BackgroundColour();

// Marker colour for a colour index: 0 white, 1 red, 2 green, 3 blue, 4 black; invalid for others.
QColor MarkerColour(int index);

}  // namespace deskmate::main
