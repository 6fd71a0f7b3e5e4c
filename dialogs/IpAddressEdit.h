#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;

// An IPv4 address field of four parts 0-255. A field the user never filled is
// blank and reads as 0. Values are in host order: the first part is the most
// significant byte.
class IpAddressEdit : public QWidget
{
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    uint32_t Address() const;          // host order; 0 when blank
    void SetAddress(uint32_t hostOrder);
    bool IsBlank() const;
    void Clear();
    QString Text() const;              // dotted text, "0.0.0.0" when blank
    void SetText(const QString& dotted);

private:
    QLineEdit* parts[4] = {};
};
