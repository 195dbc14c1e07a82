#pragma once

#include <QGroupBox>

class CurrentCapture;
class PictureBox;
class QScrollBar;

// The viewer tab's frame: the current capture at its natural size in a viewport, moved by
// two scroll bars. It follows the capture by itself.
class ViewerPane : public QGroupBox {
    Q_OBJECT
public:
    ViewerPane(const CurrentCapture& capture, QWidget* parent = nullptr);

signals:
    // A click on the picture.
    void pictureClicked();

private:
    void showCapture();
    // The bars' ranges from the picture's size; the picture's place is left as it is.
    void setScrollRanges();
    void scrolled();

    const CurrentCapture& m_capture;
    QWidget* m_viewport = nullptr;
    PictureBox* m_picture = nullptr;
    QScrollBar* m_vertical = nullptr;
    QScrollBar* m_horizontal = nullptr;
    // Twips the picture moves for one unit of each bar (more than one for pictures too large
    // for the bars' 16-bit values).
    int m_horizontalTwipsPerStep = 1;
    int m_verticalTwipsPerStep = 1;
};
