/*
 * Keeps the marks drawn over one picture and turns the pointer's presses, moves and releases into
 * new shapes, crops, or moves and reshapes of the selected shape. Each finished change becomes a
 * MarksStep pushed on the undo stack. Pushing runs the step's redo at once, so change reaches the
 * marks only through restore. While a drag is under way, m_marks is altered directly so it can be
 * painted, and is put back to its state before the drag just before the step is pushed. Text is
 * typed in a line edit laid over the surface and becomes a shape when it closes with keep.
 */
#include "edit/editor.h"

#include "edit/renderer.h"
#include "viewer/picture_box.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace glanzer {

namespace {

// One step of the history: the marks before and after, whole. Shapes are small values; even a
// long free-hand stroke is a few kilobytes.
class MarksStep : public QUndoCommand {
public:
    // The step holds the editor by reference; the history is a member of the Editor, so every step
    // is destroyed with it.
    MarksStep(Editor& editor, Editor::Marks before, Editor::Marks after)
        : m_editor(editor)
        , m_before(std::move(before))
        , m_after(std::move(after)) {}

    // QUndoStack::push calls redo immediately, which is how Editor::change applies `after`.
    void undo() override { m_editor.restore(m_before); }
    void redo() override { m_editor.restore(m_after); }

private:
    Editor& m_editor;
    Editor::Marks m_before;
    Editor::Marks m_after;
};

} // namespace

Editor::Editor(PictureBox& surface, QObject* parent)
    : QObject(parent)
    , m_surface(&surface) {
    // The destructor unhooks the layer only while the surface still exists, as the QPointer tells.
    surface.setLayer(this);
}

Editor::~Editor() {
    if (m_surface)
        m_surface->setLayer(nullptr);
}

void Editor::setPicture(const QImage& picture) {
    // Text typed for the old picture is dropped, not placed, and the history is cleared so undo
    // cannot bring back marks of an earlier picture.
    closeTextEntry(false);
    m_picture = picture;
    m_history.clear();
    m_marks = {};
    m_selected.reset();
    m_drawing.reset();
    m_dragging = false;
    emit marksChanged();
    repaint();
}

void Editor::placeTypedText() {
    closeTextEntry(true);
}

QImage Editor::burntIn() const {
    return Renderer::burnIn(m_picture, m_marks.shapes, m_marks.crop);
}

void Editor::setTool(Tool tool) {
    // Text being typed is placed first, with the style it was begun in. Drawing tools drop the
    // selection so its frame and handles go.
    closeTextEntry(true);
    m_tool = tool;
    if (tool != Tool::Select)
        m_selected.reset();
    m_surface->setCursor(tool == Tool::Select ? Qt::ArrowCursor
                         : tool == Tool::Text ? Qt::IBeamCursor
                                              : Qt::CrossCursor);
    repaint();
}

void Editor::setStyle(const ShapeStyle& style) {
    m_style = style;
    if (!m_selected)
        return;
    // The change goes through a copy so that an unchanged style pushes no step.
    Marks after = m_marks;
    Shape& shape = after.shapes[*m_selected];
    // Whatever the colour, the renderer keeps a mask opaque.
    shape.style = style;
    if (after != m_marks)
        change(after);
}

void Editor::deleteSelected() {
    if (!m_selected)
        return;
    Marks after = m_marks;
    after.shapes.removeAt(*m_selected);
    // Reset first: otherwise restore would keep the index and select the shape that slides into
    // its place.
    m_selected.reset();
    change(after);
}

void Editor::removeAnnotations() {
    closeTextEntry(false);
    if (!hasMarks())
        return;
    m_selected.reset();
    // Empty marks clear both shapes and crop as one step; nothing is pushed when there are no
    // marks.
    change({});
}

void Editor::change(const Marks& after) {
    m_history.push(new MarksStep(*this, m_marks, after));
}

void Editor::restore(const Marks& marks) {
    m_marks = marks;
    // An index past the end is dropped. For example, after undoing the addition of shape 3 with it
    // selected, 3 shapes remain and 3 >= 3.
    if (m_selected && *m_selected >= m_marks.shapes.size())
        m_selected.reset();
    emit marksChanged();
    repaint();
}

void Editor::repaint() {
    if (m_surface)
        m_surface->update();
}

int Editor::tolerance() const {
    // Screen pixels per picture pixel, with both divisors kept above zero. At zoom 2 and ratio 1
    // the scale is 2, giving ceil(6/2) = 3 picture pixels. At zoom 0.5 it gives 12, and the result
    // never falls below 2.
    const double scale = m_surface->zoom() / std::max(0.01, m_picture.devicePixelRatio());
    return std::max(2, int(std::ceil(6 / std::max(0.01, scale))));
}

QList<QSize> Editor::textSizes() const {
    QList<QSize> sizes;
    // One entry per shape, empty for non-text, so indexes match m_marks.shapes for Shapes::hit.
    for (const Shape& shape : m_marks.shapes)
        sizes << (shape.kind == Tool::Text ? Renderer::textSize(shape) : QSize());
    return sizes;
}

void Editor::paintOver(QPainter& painter, const QRect& exposed) {
    if (m_picture.isNull())
        return;
    Renderer::paint(painter, m_picture, m_marks.shapes, exposed);
    if (m_drawing) {
        // The preview is numbered as the next step: the count of Step shapes already placed, plus
        // one.
        const int number = int(std::count_if(m_marks.shapes.begin(), m_marks.shapes.end(),
                                             [](const Shape& s) { return s.kind == Tool::Step; })) +
                           1;
        Renderer::paintShape(painter, m_picture, *m_drawing, number, exposed);
    }
    if (m_marks.crop) {
        // What the crop leaves out is dimmed: it stays until the picture leaves.
        QPainterPath outside;
        outside.addRect(m_picture.rect());
        QPainterPath kept;
        kept.addRect(*m_marks.crop);
        painter.fillPath(outside.subtracted(kept), QColor(0, 0, 0, 128));
    }
    // The crop rubber band is drawn clamped to the picture once the drag has a second point.
    if (m_tool == Tool::Crop && m_points.size() > 1) {
        painter.setPen(QPen(Qt::white, 0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(Shapes::box(Shapes::clamped(m_points.constFirst(), m_picture.size()),
                                     Shapes::clamped(m_points.constLast(), m_picture.size())));
    }
    paintSelection(painter);
}

void Editor::paintSelection(QPainter& painter) const {
    if (!m_selected)
        return;
    const Shape& shape = m_marks.shapes.at(*m_selected);
    const QSize text = shape.kind == Tool::Text ? Renderer::textSize(shape) : QSize();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Cosmetic: one screen pixel wide at every zoom, black dashes over white.
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
    const QRect around = Shapes::bounds(shape, text).adjusted(-2, -2, 2, 2);
    painter.drawRect(around);
    painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
    painter.drawRect(around);
    // Asking for a handle exactly at the shape's end, with tolerance 0, tells whether this kind of
    // shape has end handles at all. Each handle is a square 2*half+1 wide, centred on the end.
    if (Shapes::handleAt(shape, shape.end, 0) != Shapes::Handle::None) {
        const int half = tolerance() / 2;
        for (const QPoint& end : {shape.start, shape.end})
            painter.fillRect(QRect(end - QPoint(half, half), QSize(2 * half + 1, 2 * half + 1)), Qt::white);
    }
    painter.restore();
}

bool Editor::pointerPressed(QPoint at, Qt::MouseButton button) {
    // The return value tells whether the editor took the press; false leaves it to the picture.
    if (button != Qt::LeftButton || m_picture.isNull())
        return false;
    closeTextEntry(true);
    switch (m_tool) {
    case Tool::Select: {
        const QList<QSize> sizes = textSizes();
        const std::optional<int> hit = Shapes::hit(m_marks.shapes, at, tolerance(), sizes);
        // The selected shape's ends come first: they may lie over another shape.
        m_handle = m_selected ? Shapes::handleAt(m_marks.shapes.at(*m_selected), at, tolerance())
                              : Shapes::Handle::None;
        if (m_handle == Shapes::Handle::None) {
            const bool hadSelection = m_selected.has_value();
            m_selected = hit;
            repaint();
            if (!hit) {
                // A click beside the selection only ends it; with none, it is a click on the picture.
                return hadSelection;
            }
        }
        // A press on a handle reshapes the selected shape and a press on a shape moves it. Both
        // are measured against a copy of the marks taken now.
        m_dragging = true;
        m_beforeDrag = m_marks;
        m_points = {at};
        return true;
    }
    case Tool::Text:
        openTextEntry(Shapes::clamped(at, m_picture.size()));
        return true;
    default:
        // Drawing tools record only the start; the shape is built from the points as they arrive.
        m_points = {at};
        m_drawing.reset();
        return true;
    }
}

void Editor::pointerMoved(QPoint at) {
    if (m_points.isEmpty())
        return;
    m_points << at;
    if (m_dragging && m_selected) {
        const Shape& before = m_beforeDrag.shapes.at(*m_selected);
        // Each move is recomputed from the shape before the drag and the offset from the first
        // point, so moves do not add up errors.
        m_marks.shapes[*m_selected] = m_handle == Shapes::Handle::None
                                          ? Shapes::moved(before, at - m_points.constFirst())
                                          : Shapes::reshaped(before, m_handle, at, m_picture.size());
        repaint();
        return;
    }
    const QRect before = m_drawing ? Shapes::bounds(*m_drawing) : QRect();
    m_drawing = Shapes::fromDrag(m_tool, m_style, m_points, m_picture.size());
    // The crop's dimming covers the whole picture, so all of it is painted again.
    if (m_tool == Tool::Crop) {
        repaint();
        return;
    }
    // Only what the shape covered and covers now is painted again.
    m_surface->updatePictureArea(before | (m_drawing ? Shapes::bounds(*m_drawing) : QRect()));
}

void Editor::pointerReleased(QPoint at, Qt::MouseButton button) {
    if (button != Qt::LeftButton || m_points.isEmpty())
        return;
    m_points << at;
    // Emptying m_points makes later moves ignored until the next press.
    const QList<QPoint> points = std::exchange(m_points, {});
    m_drawing.reset();
    if (m_dragging) {
        m_dragging = false;
        if (m_marks != m_beforeDrag) {
            const Marks after = m_marks;
            // The marks go back to their state before the drag so the step records that state as
            // `before`; redo then sets the dragged result. A drag that changed nothing pushes no
            // step.
            m_marks = m_beforeDrag;
            change(after);
        }
        return;
    }
    if (m_tool == Tool::Crop) {
        const std::optional<QRect> crop =
            Shapes::cropBetween(points.constFirst(), points.constLast(), m_picture.size());
        repaint();
        if (!crop) {
            emit emptyCropRefused();
            return;
        }
        Marks after = m_marks;
        after.crop = crop;
        change(after);
        return;
    }
    if (const std::optional<Shape> shape = Shapes::fromDrag(m_tool, m_style, points, m_picture.size())) {
        Marks after = m_marks;
        after.shapes << *shape;
        change(after);
    } else {
        // No shape from the drag: only the preview is cleared.
        repaint();
    }
}

void Editor::openTextEntry(QPoint at) {
    m_textAt = at;
    auto* entry = new QLineEdit(m_surface.data());
    entry->setObjectName(QStringLiteral("editorTextEntry"));
    QFont font = entry->font();
    // The entry's font matches the text's size on screen. For example, fontSize 20 at zoom 1.5 and
    // ratio 2 gives 15 pixels, never less than 6.
    font.setPixelSize(std::max(6, int(m_style.fontSize * m_surface->zoom() / m_picture.devicePixelRatio())));
    entry->setFont(font);
    QPalette palette = entry->palette();
    palette.setColor(QPalette::Text, m_style.colour);
    entry->setPalette(palette);
    entry->setFrame(false);
    entry->setMinimumWidth(120);
    entry->adjustSize();
    entry->move(m_surface->toWidget(at).toPoint());
    // Enter places the text; the entry is a child of the surface, placed at the press point's
    // widget position.
    connect(entry, &QLineEdit::returnPressed, this, [this] { closeTextEntry(true); });
    m_textEntry = entry;
    entry->show();
    entry->setFocus(Qt::MouseFocusReason);
}

void Editor::closeTextEntry(bool keep) {
    if (!m_textEntry)
        return;
    QLineEdit* entry = m_textEntry;
    // Cleared before anything else, so a second call made while this one runs finds no entry.
    // deleteLater is needed because this may run from the entry's own returnPressed.
    m_textEntry = nullptr;
    const QString text = entry->text();
    entry->hide();
    entry->deleteLater();
    if (!keep)
        return;
    // When Shapes::textAt gives no shape, nothing is added and no step is pushed.
    if (const std::optional<Shape> shape = Shapes::textAt(m_textAt, text, m_style, m_picture.size())) {
        Marks after = m_marks;
        after.shapes << *shape;
        change(after);
    }
}

} // namespace glanzer
