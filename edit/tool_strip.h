#pragma once

#include "edit/shape.h"

#include <QWidget>

class QAction;
class QActionGroup;
class QLabel;
class QSpinBox;
class QToolButton;

namespace glanzer {

class Editor;
class LanguageTexts;

// The editor's controls above the picture: the tools, the colour (a short palette and a
// chooser), the width, the text size, the pixelation's block size, undo and redo, deleting the
// chosen mark and removing every mark. Each control only tells the editor.
class ToolStrip : public QWidget {
    Q_OBJECT
public:
    ToolStrip(Editor& editor, QWidget* parent = nullptr);

    // The captions and tips in the language chosen.
    void applyTexts(const LanguageTexts& texts);
    // The button of `tool`.
    QAction* toolAction(Tool tool) const;
    // "Retirer les annotations", for a menu to offer too.
    QAction* removeAnnotationsAction() const { return m_removeAll; }

signals:
    // A note for the status line: what the chosen tool leaves to know, or why a step was refused.
    void note(const QString& text);

private:
    void chooseTool(Tool tool);
    void setColour(const QColor& colour);
    void openColourChooser();
    void styleChanged();

    Editor& m_editor;
    const LanguageTexts* m_texts = nullptr;
    QActionGroup* m_tools = nullptr;
    QList<QAction*> m_toolActions;
    QToolButton* m_colourButton = nullptr;
    QLabel* m_widthLabel = nullptr;
    QSpinBox* m_width = nullptr;
    QLabel* m_fontLabel = nullptr;
    QSpinBox* m_fontSize = nullptr;
    QLabel* m_blockLabel = nullptr;
    QSpinBox* m_blockSize = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_removeAll = nullptr;
};

} // namespace glanzer
