#pragma once
// An image control that shows one picture of a picture list by its index, painted at the
// control's size on every screen scale.

#include <QIcon>
#include <QWidget>
#include <functional>

namespace deskmate::panels {

class PictureBox : public QWidget {
    Q_OBJECT
  public:
    using PictureList = std::function<QIcon(int index)>;

    explicit PictureBox(QWidget* parent = nullptr);

    // A single picture (index 0).
    void SetPicture(const QIcon& picture);
    // The list the index picks from; shows picture `index` of it.
    void SetPictureList(PictureList list, int index = 0);
    void ShowPicture(int index);
    int PictureIndex() const { return m_index; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PictureList m_list;
    QIcon m_picture;
    int m_index = 0;
};

}  // namespace deskmate::panels
