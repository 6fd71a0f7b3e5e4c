#pragma once

#include <QWidget>

#include <cstdint>

class QKeyEvent;
class QLabel;
class QLineEdit;

// An IPv4 address field of four parts 0-255. A field the user never filled is
// blank and reads as 0; so does any single blank part. Values are in host
// order: the first part is the most significant byte.
class IpAddressEdit : public QWidget
{
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);
    ~IpAddressEdit() override;

    uint32_t Address() const; // host order; 0 when blank
    void SetAddress(uint32_t hostOrder);
    bool IsBlank() const;
    void Clear();
    QString Text() const; // dotted text, "0.0.0.0" when blank
    // Fills the parts from "a.b.c.d"; missing or non-numeric parts stay blank,
    // numbers above 255 read 255.
    void SetText(const QString& dotted);
    // The edit of part 0-3 (tests type into it); null for other positions.
    QLineEdit* Part(int position) const;
    // Names the field for screen readers, and each part by the field's name
    // and its position ("Source IP, part 1").
    void SetAccessibleName(const QString& fieldName);
    // True while part 0-3 shows 255 in place of a larger number the user typed;
    // the part is marked and its tooltip says why until it is edited again.
    bool IsPartRefused(int position) const;
    // For a dialog's OK: true when a part was refused since the last call,
    // and then focuses that part and shows again why. A dialog stays open
    // once for it, so the user sees the 255 before it is stored.
    bool ShowNewRefusal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool HandlePartKey(int position, QKeyEvent* event);
    void OnPartEdited(int position, const QString& text);
    void ClampPart(int position);
    void MarkRefused(int position, const QString& typed);
    void ClearRefusedMark(int position);
    void FocusPart(int position, bool selectAll);
    void LayOutParts();

    QLineEdit* parts[4] = {};
    QLabel* dots[3] = {};
    bool refused[4] = {};
    bool refusalUnseen[4] = {};
};
