/*
 * Builds the editor's controls as three toolbars, stacked as tools, history and style, and sends
 * every change to the Editor it holds by reference. The tool buttons sit in an exclusive action
 * group. Their order matches toolEntries, and toolAction and applyTexts rely on that index match.
 * A colour or spin-box change is merged into a copy of the editor's current style, which is then
 * set back whole. Captions start from Lang::frenchText; applyTexts replaces them and keeps its
 * texts for later notes.
 */
#include "edit/tool_strip.h"

#include "edit/editor.h"
#include "lang/key_table.h"
#include "lang/language_texts.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace glanzer {

namespace {

// One tool button: the tool it chooses, its object name, and the keys of its caption and tooltip.
struct ToolEntry {
    Tool tool;
    const char* name;
    Lang::TextKey caption;
    Lang::TextKey tip;
};

// Order matters: it sets the buttons' order, entry i pairs with m_toolActions[i], and the
// constructor checks the first entry's button.
constexpr ToolEntry toolEntries[] = {
    {Tool::Select, "toolSelect", Lang::TextKey::SelectTool, Lang::TextKey::SelectToolTip},
    {Tool::Arrow, "toolArrow", Lang::TextKey::ArrowTool, Lang::TextKey::ArrowToolTip},
    {Tool::Line, "toolLine", Lang::TextKey::LineTool, Lang::TextKey::LineToolTip},
    {Tool::Rectangle, "toolRectangle", Lang::TextKey::RectangleTool, Lang::TextKey::RectangleToolTip},
    {Tool::Ellipse, "toolEllipse", Lang::TextKey::EllipseTool, Lang::TextKey::EllipseToolTip},
    {Tool::Pen, "toolPen", Lang::TextKey::PenTool, Lang::TextKey::PenToolTip},
    {Tool::Highlighter, "toolHighlighter", Lang::TextKey::HighlighterTool, Lang::TextKey::HighlighterToolTip},
    {Tool::Text, "toolText", Lang::TextKey::TextTool, Lang::TextKey::TextToolTip},
    {Tool::Step, "toolStep", Lang::TextKey::StepTool, Lang::TextKey::StepToolTip},
    {Tool::Mask, "toolMask", Lang::TextKey::MaskTool, Lang::TextKey::MaskToolTip},
    {Tool::Pixelate, "toolPixelate", Lang::TextKey::PixelateTool, Lang::TextKey::PixelateToolTip},
    {Tool::Crop, "toolCrop", Lang::TextKey::CropTool, Lang::TextKey::CropToolTip},
};

// The palette: the colours marks are most often made in.
const QColor paletteColours[] = {QColor(220, 0, 0),  QColor(255, 200, 0), QColor(0, 160, 0),
                                 QColor(0, 90, 220), Qt::black,           Qt::white};

// A 16×16 square filled with the colour, framed in dark grey from 0 to 15, so a white swatch still
// shows an edge.
QIcon swatch(const QColor& colour) {
    QPixmap square(16, 16);
    square.fill(colour);
    QPainter painter(&square);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(square);
}

QToolBar* row(QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    return bar;
}

} // namespace

ToolStrip::ToolStrip(Editor& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor) {
    setObjectName(QStringLiteral("editorToolStrip"));
    QToolBar* tools = row(this);
    tools->setObjectName(QStringLiteral("editorTools"));
    // The group is exclusive by default: checking one tool button unchecks the others.
    m_tools = new QActionGroup(this);
    for (const ToolEntry& entry : toolEntries) {
        QAction* action = tools->addAction(Lang::frenchText(entry.caption));
        action->setObjectName(QLatin1String(entry.name));
        action->setToolTip(Lang::frenchText(entry.tip));
        action->setCheckable(true);
        m_tools->addAction(action);
        // The tool is captured by value, so each button keeps its own tool after the loop moves
        // on.
        connect(action, &QAction::triggered, this, [this, tool = entry.tool] { chooseTool(tool); });
        m_toolActions << action;
    }
    // setChecked emits toggled, not triggered, so the editor is not told here; the strip only
    // shows Select as chosen.
    m_toolActions.front()->setChecked(true);

    QToolBar* style = row(this);
    style->setObjectName(QStringLiteral("editorStyle"));
    style->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const QColor& colour : paletteColours) {
        QAction* action = style->addAction(swatch(colour), colour.name());
        // colour.name() is "#rrggbb"; mid(1) drops the "#" for the object name.
        action->setObjectName(QStringLiteral("colour_") + colour.name().mid(1));
        connect(action, &QAction::triggered, this, [this, colour] { setColour(colour); });
    }
    m_colourButton = new QToolButton(style);
    m_colourButton->setObjectName(QStringLiteral("colourChooser"));
    m_colourButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_colourButton->setText(Lang::frenchText(Lang::TextKey::ChooseColour));
    connect(m_colourButton, &QToolButton::clicked, this, &ToolStrip::openColourChooser);
    style->addWidget(m_colourButton);
    style->addSeparator();

    // Makes a caption and spin-box pair and stores both through the reference parameters into the
    // members. Every box reports to styleChanged, which rereads all three boxes.
    const auto field = [this, style](QLabel*& label, QSpinBox*& box, const char* name, Lang::TextKey caption,
                                     int low, int high, int value) {
        label = new QLabel(Lang::frenchText(caption), style);
        // Room before the caption, so it does not run into the field before it.
        label->setContentsMargins(label->fontMetrics().averageCharWidth(), 0, 2, 0);
        box = new QSpinBox(style);
        box->setObjectName(QLatin1String(name));
        box->setRange(low, high);
        // The value is set before the connect below, so filling in the start value does not call
        // styleChanged.
        box->setValue(value);
        label->setBuddy(box);
        connect(box, &QSpinBox::valueChanged, this, &ToolStrip::styleChanged);
        style->addWidget(label);
        style->addWidget(box);
    };
    const ShapeStyle initial = m_editor.style();
    field(m_widthLabel, m_width, "lineWidth", Lang::TextKey::LineWidth, 1, 40, initial.width);
    field(m_fontLabel, m_fontSize, "fontSize", Lang::TextKey::FontSize, 6, 400, initial.fontSize);
    // The lowest block size offered is smallestBlock, the same floor pixelBlocks applies anyway.
    field(m_blockLabel, m_blockSize, "blockSize", Lang::TextKey::BlockSize, Shapes::smallestBlock, 200,
          initial.blockSize);

    QToolBar* history = row(this);
    history->setObjectName(QStringLiteral("editorHistory"));
    m_undo =
        history->addAction(Lang::frenchText(Lang::TextKey::UndoMark), &m_editor.history(), &QUndoStack::undo);
    m_undo->setObjectName(QStringLiteral("undoMark"));
    m_redo =
        history->addAction(Lang::frenchText(Lang::TextKey::RedoMark), &m_editor.history(), &QUndoStack::redo);
    m_redo->setObjectName(QStringLiteral("redoMark"));
    m_delete =
        history->addAction(Lang::frenchText(Lang::TextKey::DeleteMark), &m_editor, &Editor::deleteSelected);
    m_delete->setObjectName(QStringLiteral("deleteMark"));
    m_removeAll = history->addAction(Lang::frenchText(Lang::TextKey::RemoveAnnotations), &m_editor,
                                     &Editor::removeAnnotations);
    m_removeAll->setObjectName(QStringLiteral("removeAnnotations"));
    // The keys act while the viewer shows, and leave a text being typed its own keys.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {m_undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {m_redo, QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {m_delete, QKeySequence(Qt::Key_Delete)},
    };
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        // WindowShortcut lets the keys work anywhere in the strip's window, not only when a
        // toolbar has focus.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // The stack's signals fire only on change, so the starting disabled state is set by hand.
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);
    connect(&m_editor.history(), &QUndoStack::canUndoChanged, m_undo, &QAction::setEnabled);
    connect(&m_editor.history(), &QUndoStack::canRedoChanged, m_redo, &QAction::setEnabled);
    connect(&m_editor, &Editor::emptyCropRefused, this, [this] {
        // Uses the chosen language once applyTexts has run, and the fallback text before that.
        emit note(m_texts ? m_texts->text(Lang::TextKey::EmptyCrop)
                          : Lang::frenchText(Lang::TextKey::EmptyCrop));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each row goes into its ">>" menu where the window is too narrow for it.
    layout->addWidget(tools);
    layout->addWidget(history);
    layout->addWidget(style);
    // Runs last because it needs m_colourButton. It sets the swatch icon and writes the editor's
    // own colour back unchanged.
    setColour(initial.colour);
}

QAction* ToolStrip::toolAction(Tool tool) const {
    // Finds the tool's index in toolEntries and returns the button at the same index; a tool
    // missing from the table gives nullptr.
    for (std::size_t i = 0; i < std::size(toolEntries); ++i)
        if (toolEntries[i].tool == tool)
            return m_toolActions.at(qsizetype(i));
    return nullptr;
}

void ToolStrip::applyTexts(const LanguageTexts& texts) {
    // Only a pointer is kept for later notes, so texts must outlive the strip or be replaced
    // first.
    m_texts = &texts;
    for (std::size_t i = 0; i < std::size(toolEntries); ++i) {
        m_toolActions.at(qsizetype(i))->setText(texts.text(toolEntries[i].caption));
        m_toolActions.at(qsizetype(i))->setToolTip(texts.text(toolEntries[i].tip));
    }
    m_colourButton->setText(texts.text(Lang::TextKey::ChooseColour));
    m_widthLabel->setText(texts.text(Lang::TextKey::LineWidth));
    m_fontLabel->setText(texts.text(Lang::TextKey::FontSize));
    m_blockLabel->setText(texts.text(Lang::TextKey::BlockSize));
    m_undo->setText(texts.text(Lang::TextKey::UndoMark));
    m_redo->setText(texts.text(Lang::TextKey::RedoMark));
    m_delete->setText(texts.text(Lang::TextKey::DeleteMark));
    m_removeAll->setText(texts.text(Lang::TextKey::RemoveAnnotations));
}

void ToolStrip::chooseTool(Tool tool) {
    m_editor.setTool(tool);
    // Each time pixelation is chosen, a note is posted to the status line.
    if (tool == Tool::Pixelate)
        emit note(m_texts ? m_texts->text(Lang::TextKey::RedactionNote)
                          : Lang::frenchText(Lang::TextKey::RedactionNote));
}

void ToolStrip::setColour(const QColor& colour) {
    m_colourButton->setIcon(swatch(colour));
    // Reads the whole style back from the editor and changes only the colour, so the width and
    // sizes stay as they are.
    ShapeStyle style = m_editor.style();
    style.colour = colour;
    m_editor.setStyle(style);
}

void ToolStrip::openColourChooser() {
    // open() returns at once and shows the dialog modal to the window. The dialog deletes itself
    // on close, and only colorSelected, sent on accept, changes the colour.
    auto* dialog = new QColorDialog(m_editor.style().colour, this);
    dialog->setObjectName(QStringLiteral("colourDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, &ToolStrip::setColour);
    dialog->open();
}

void ToolStrip::styleChanged() {
    // A change in any one box rereads all three, so the editor's style matches every box.
    ShapeStyle style = m_editor.style();
    style.width = m_width->value();
    style.fontSize = m_fontSize->value();
    style.blockSize = m_blockSize->value();
    m_editor.setStyle(style);
}

} // namespace glanzer
