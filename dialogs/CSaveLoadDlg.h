#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class IndexSpin;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Asks which policy CSV file to load and how: replace the whole table
// (mode 0) or insert the file's policies from a given index on (mode 1).
// exec() returns 1 for OK and 2 for Cancel (also Escape and the close box).
class CSaveLoadDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CSaveLoadDlg(QWidget* parent = nullptr);

    // Full path of the picked or typed file; empty until there is one.
    QString filePath() const { return path; }
    // 0 = load all, 1 = insert at index().
    int32_t mode() const { return loadMode; }
    // 1 for load all; the typed index (at least 1) for insert. Valid after OK.
    int32_t index() const { return loadIndex; }

    // OK: refuses, with a message, a missing file or an insert index below 1.
    void accept() override;
    // Cancel: ends with 2.
    void reject() override;

private:
    void CreateControls();
    void SetTexts();
    void OnBrowse();
    void SetMode(int32_t newMode);
    void KeepOneRadioTabStop();

    QString path;
    int32_t loadMode = 0;
    int32_t loadIndex = 1;

    QLabel* fileLabel = nullptr;
    QLineEdit* fileEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QRadioButton* loadAllRadio = nullptr;
    QRadioButton* insertRadio = nullptr;
    QLineEdit* indexEdit = nullptr;
    IndexSpin* indexSpin = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
