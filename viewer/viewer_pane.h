#pragma once

#include <QGroupBox>

class QScrollBar;

namespace glanzer {

class CurrentCapture;
class PictureBox;

// The viewer tab's frame: the current capture at its natural size in a viewport, moved by
// two scroll bars. It follows the capture by itself, and the viewport grows with the frame.
class ViewerPane : public QGroupBox {
    Q_OBJECT
public:
    ViewerPane(const CurrentCapture& capture, QWidget* parent = nullptr);

signals:
    // A click on the picture.
    void pictureClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCapture();
    // The bars' ranges from the picture's and the viewport's sizes; the bars keep their values
    // within the new ranges.
    void setScrollRanges();
    void scrolled();

    const CurrentCapture& m_capture;
    QWidget* m_viewport = nullptr;
    PictureBox* m_picture = nullptr;
    QScrollBar* m_vertical = nullptr;
    QScrollBar* m_horizontal = nullptr;
};

} // namespace glanzer
