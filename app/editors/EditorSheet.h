#pragma once

#include <QDialog>

#include <functional>

class AppModel;
class QVBoxLayout;
class ErrorLine;

// The frame of the sheets that edit one link on the library window (add-link, link detail): a
// dialog of a fixed width whose height follows its content, on paper in the chosen theme, with
// 32 px around a column of sections 20 px apart. Plain Return never closes it (no default
// button); Escape rejects it like its Cancel button. Presenters open it with open(), which
// makes it window-modal.
class EditorSheet : public QDialog {
    Q_OBJECT
public:
    EditorSheet(AppModel& model, int width, QWidget* parent);

    AppModel& model() const { return m_model; }
    ErrorLine* errorLine() const { return m_errorLine; }
    // True from a save until the file holds it or the write fails.
    bool isSaving() const { return m_saving; }

protected:
    QVBoxLayout* column() const { return m_column; }

    // Marks the sheet as saving and answers what the model calls when the write is done: the
    // sheet closes once the file holds the change and stays as it is, with the error, should
    // the write fail. `showSaving` shows the state (the save button) each time it changes.
    std::function<void(bool saved)> beginSaving(std::function<void()> showSaving);

private:
    AppModel& m_model;
    QVBoxLayout* m_column;
    ErrorLine* m_errorLine;
    bool m_saving = false;
};
