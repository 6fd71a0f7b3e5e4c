#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// Shows the review of the next Apply, read-only, for the user to check or to
// keep with a change ticket: Copy puts the whole text on the clipboard, Save
// writes it to a text file. Nothing is sent to the router from here.
class ReviewDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ReviewDlg(const QString& review, QWidget* parent = nullptr);

    QString text() const { return reviewText; }
    // Writes the review to `path` as UTF-8 with the platform's line ends;
    // false when the file cannot be written.
    bool SaveTo(const QString& path) const;

private:
    void CreateControls();
    void SetTexts();
    void OnCopy();
    void OnSave();

    QString reviewText;
    QPlainTextEdit* textView = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;
};
