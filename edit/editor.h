#pragma once

#include "edit/shape.h"
#include "viewer/picture_layer.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUndoStack>

#include <optional>

class QLineEdit;

namespace glanzer {

class PictureBox;

// The marks on the capture the viewer shows: its shapes in order and a crop, the history that
// undoes and redoes them, and the tool that turns the pointer's drags into new ones. The picture
// itself is never touched: the marks are burnt into a copy when the picture leaves.
class Editor : public QObject, public PictureLayer {
    Q_OBJECT
public:
    // What the history keeps, whole, before and after each change.
    struct Marks {
        QList<Shape> shapes;
        std::optional<QRect> crop;
        bool operator==(const Marks&) const = default;
    };

    // Draws over `surface` and takes its pointer.
    explicit Editor(PictureBox& surface, QObject* parent = nullptr);
    ~Editor() override;

    // A new picture: the marks and their history go.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    const Marks& marks() const { return m_marks; }
    bool hasMarks() const { return !m_marks.shapes.isEmpty() || m_marks.crop.has_value(); }

    // The picture with its marks burnt in, cut to the crop: the one that leaves.
    QImage burntIn() const;

    void setTool(Tool tool);
    Tool tool() const { return m_tool; }
    // The style of the next shape; a selected shape takes it too.
    void setStyle(const ShapeStyle& style);
    const ShapeStyle& style() const { return m_style; }
    std::optional<int> selected() const { return m_selected; }

    void deleteSelected();
    // Places the text being typed, if any, as Enter would.
    void placeTypedText();
    // Back to the picture as it came, as one step of the history.
    void removeAnnotations();
    QUndoStack& history() { return m_history; }

    // Sets the marks as one step of the history.
    void change(const Marks& after);

    void paintOver(QPainter& painter, const QRect& exposed) override;
    bool pointerPressed(QPoint at, Qt::MouseButton button) override;
    void pointerMoved(QPoint at) override;
    void pointerReleased(QPoint at, Qt::MouseButton button) override;

    // Restores `marks` as they were: for the history's steps.
    void restore(const Marks& marks);

signals:
    void marksChanged();
    // The crop was dragged to a rectangle that holds no pixel, and refused.
    void emptyCropRefused();

private:
    // How far from a shape a press still takes it, in picture pixels: a few screen pixels at
    // any zoom.
    int tolerance() const;
    QList<QSize> textSizes() const;
    void openTextEntry(QPoint at);
    void closeTextEntry(bool keep);
    void repaint();
    void paintSelection(QPainter& painter) const;

    // Either may go first when their window closes.
    QPointer<PictureBox> m_surface;
    QImage m_picture;
    Marks m_marks;
    QUndoStack m_history;
    Tool m_tool = Tool::Select;
    ShapeStyle m_style;
    std::optional<int> m_selected;

    // The drag under way: its points for a new shape, or the selection's move.
    QList<QPoint> m_points;
    std::optional<Shape> m_drawing;
    bool m_dragging = false;
    Marks m_beforeDrag;
    Shapes::Handle m_handle = Shapes::Handle::None;

    QPointer<QLineEdit> m_textEntry;
    QPoint m_textAt;
};

} // namespace glanzer
