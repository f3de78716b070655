#pragma once
// The pictures of the designer's tool buttons (by their picture index) and of the text dialog.

#include <QIcon>

namespace deskmate::hfwindow {

enum class DesignerPicture {
    Save = 0,
    SaveAs = 1,
    Undo = 2,
    Redo = 3,
    Delete = 4,
    Text = 5,
    Image = 6,
    Date = 7,
    Color = 8,
    Line1 = 9,
    Line2 = 10,
    Line3 = 11,
    Grid = 12,
    TextColor,
    Bold,
    Italic,
};

QIcon DesignerIcon(DesignerPicture picture);

}  // namespace deskmate::hfwindow
