/*
 * Builds an IPv4 field from four frameless three-character line edits and three dot labels, laid
 * out inside a line-edit panel this widget paints itself. Each part's key presses pass through
 * eventFilter to HandlePartKey, which moves focus between parts. textEdited feeds OnPartEdited,
 * which advances after three digits; it and editingFinished call ClampPart, which caps a number
 * above 255 and sets the part's refused and refusalUnseen flags. A later user edit, SetAddress or
 * Clear drops the mark, and ShowNewRefusal consumes the unseen flags one part at a time.
 */
#include "dialogs/IpAddressEdit.h"

#include "lang/UiText.h"

#include <QEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kPartCount = 4;
constexpr int kMaxPart = 255;

// A part's value; blank reads 0, and anything above 255 reads 255.
uint32_t PartValue(const QLineEdit* part)
{
    bool ok = false;
    // Blank or non-numeric text fails toInt, so ok is false and the part reads 0.
    const int value = part->text().toInt(&ok);
    if (!ok || value < 0)
        return 0;
    return static_cast<uint32_t>(std::min(value, kMaxPart));
}

} // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    for (int i = 0; i < kPartCount; ++i) {
        parts[i] = new QLineEdit(this);
        parts[i]->setObjectName(QStringLiteral("part%1").arg(i + 1));
        parts[i]->setFrame(false);
        parts[i]->setAlignment(Qt::AlignCenter);
        parts[i]->setMaxLength(3);
        parts[i]->setValidator(new QIntValidator(0, kMaxPart, parts[i]));
        parts[i]->installEventFilter(this);
        // The field is one tab stop, as a whole; its later parts take focus
        // by click, by "." or by a filled part.
        parts[i]->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        connect(parts[i], &QLineEdit::textEdited, this, [this, i](const QString& text) { OnPartEdited(i, text); });
        connect(parts[i], &QLineEdit::editingFinished, this, [this, i] { ClampPart(i); });
        if (i > 0) {
            dots[i - 1] = new QLabel(QStringLiteral("."), this);
            dots[i - 1]->setObjectName(QStringLiteral("dot%1").arg(i));
            dots[i - 1]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        }
    }
    // Focus entering the field goes to its first part.
    setFocusProxy(parts[0]);
}

// The parts outlive this object's own destructor (QWidget deletes them later)
// and report losing focus then; nothing of this class may answer that.
IpAddressEdit::~IpAddressEdit()
{
    for (QLineEdit* part : parts) {
        part->removeEventFilter(this);
        disconnect(part, nullptr, this, nullptr);
    }
}

uint32_t IpAddressEdit::Address() const
{
    uint32_t value = 0;
    for (const QLineEdit* part : parts)
        value = (value << 8) | PartValue(part);
    return value;
}

void IpAddressEdit::SetAddress(uint32_t hostOrder)
{
    for (int i = 0; i < kPartCount; ++i) {
        // Part 0 takes bits 24-31: 0xC0A8010A gives 192, 168, 1, 10.
        const uint32_t byte = (hostOrder >> (8 * (kPartCount - 1 - i))) & 0xFFu;
        // setText does not emit textEdited, so without this a refusal mark would outlive the new
        // value.
        ClearRefusedMark(i);
        parts[i]->setText(QString::number(byte));
    }
}

bool IpAddressEdit::IsBlank() const
{
    return std::all_of(std::begin(parts), std::end(parts),
                       [](const QLineEdit* part) { return part->text().isEmpty(); });
}

void IpAddressEdit::Clear()
{
    for (int i = 0; i < kPartCount; ++i) {
        ClearRefusedMark(i);
        parts[i]->clear();
    }
}

QString IpAddressEdit::Text() const
{
    QStringList numbers;
    for (const QLineEdit* part : parts)
        numbers.append(QString::number(PartValue(part)));
    return numbers.join(QLatin1Char('.'));
}

void IpAddressEdit::SetText(const QString& dotted)
{
    // Clearing first leaves blank every part the text does not supply: "10.0.5" fills three parts
    // and the fourth reads 0.
    Clear();
    const QStringList numbers = dotted.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < kPartCount && i < numbers.size(); ++i) {
        bool ok = false;
        const int value = numbers[i].trimmed().toInt(&ok);
        if (ok)
            parts[i]->setText(QString::number(std::clamp(value, 0, kMaxPart)));
    }
}

QLineEdit* IpAddressEdit::Part(int position) const
{
    return (position >= 0 && position < kPartCount) ? parts[position] : nullptr;
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (int i = 0; i < kPartCount; ++i) {
            // A part's key press is consumed exactly when HandlePartKey returns true; other events
            // go to the base filter.
            if (watched == parts[i])
                return HandlePartKey(i, static_cast<QKeyEvent*>(event));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// "." (or a space) moves on to the next part; Backspace in an empty part and
// the arrow keys at a part's edge move back and forth, like the platform's
// own address fields.
bool IpAddressEdit::HandlePartKey(int position, QKeyEvent* event)
{
    QLineEdit* part = parts[position];
    const QString text = event->text();
    if (text == QLatin1String(".") || text == QLatin1String(" ")) {
        // With an empty or selected part the key is still swallowed but focus stays, so "." and
        // space never enter a part.
        if (!part->text().isEmpty() && !part->hasSelectedText())
            FocusPart(position + 1, true);
        return true;
    }
    if (event->key() == Qt::Key_Backspace && part->cursorPosition() == 0 && !part->hasSelectedText()) {
        // In part 0, FocusPart(-1) does nothing and false lets the key through; elsewhere the key
        // only moves focus, with the cursor at the end of the previous part.
        FocusPart(position - 1, false);
        return position > 0;
    }
    if (event->key() == Qt::Key_Right && part->cursorPosition() == part->text().size() && position + 1 < kPartCount) {
        FocusPart(position + 1, false);
        // FocusPart left the cursor at the end; the right arrow enters the next part at its start.
        Part(position + 1)->setCursorPosition(0);
        return true;
    }
    if (event->key() == Qt::Key_Left && part->cursorPosition() == 0 && position > 0) {
        FocusPart(position - 1, false);
        return true;
    }
    return false;
}

void IpAddressEdit::SetAccessibleName(const QString& fieldName)
{
    setAccessibleName(fieldName);
    for (int i = 0; i < kPartCount; ++i)
        parts[i]->setAccessibleName(UiText::Fill(UiText::Get("Acc_IpPart"), {fieldName, QString::number(i + 1)}));
}

bool IpAddressEdit::IsPartRefused(int position) const
{
    return position >= 0 && position < kPartCount && refused[position];
}

bool IpAddressEdit::ShowNewRefusal()
{
    for (int i = 0; i < kPartCount; ++i) {
        // Only the first unseen refusal is shown and cleared per call, so a second refused part
        // answers true on the next call.
        if (!refusalUnseen[i])
            continue;
        refusalUnseen[i] = false;
        QLineEdit* part = parts[i];
        part->setFocus(Qt::OtherFocusReason);
        part->selectAll();
        if (part->isVisible())
            QToolTip::showText(part->mapToGlobal(QPoint(0, part->height())), part->toolTip(), part);
        return true;
    }
    return false;
}

void IpAddressEdit::OnPartEdited(int position, const QString& text)
{
    ClearRefusedMark(position);
    // Three digits fill a part: go on to the next one.
    if (text.size() == 3 && parts[position]->cursorPosition() == 3) {
        ClampPart(position);
        FocusPart(position + 1, true);
    }
}

// A number above 255 becomes 255, as the platform's address fields do, but
// not silently: the part is marked and says what it refused.
void IpAddressEdit::ClampPart(int position)
{
    QLineEdit* part = parts[position];
    if (!part->text().isEmpty() && part->text().toInt() > kMaxPart) {
        // The typed text is kept for the message; the setText below emits no textEdited, so
        // OnPartEdited does not clear the new mark.
        const QString typed = part->text();
        part->setText(QString::number(kMaxPart));
        MarkRefused(position, typed);
    }
}

void IpAddressEdit::MarkRefused(int position, const QString& typed)
{
    QLineEdit* part = parts[position];
    refused[position] = true;
    refusalUnseen[position] = true;
    QPalette marked = part->palette();
    marked.setColor(QPalette::Base, QColor(255, 214, 214));
    marked.setColor(QPalette::Text, QColor(160, 0, 0));
    part->setPalette(marked);
    // Auto-fill paints the part's background role, Base for a line edit, so the pink covers the
    // whole part.
    part->setAutoFillBackground(true);
    const QString why = UiText::Format("Ip_PartRefused", typed.toInt());
    part->setToolTip(why);
    if (part->isVisible())
        QToolTip::showText(part->mapToGlobal(QPoint(0, part->height())), why, part);
}

void IpAddressEdit::ClearRefusedMark(int position)
{
    // The unseen flag is dropped even for an unmarked part; palette, fill and tooltip are reset
    // only when a mark exists.
    refusalUnseen[position] = false;
    if (!refused[position])
        return;
    refused[position] = false;
    parts[position]->setPalette(QPalette());
    parts[position]->setAutoFillBackground(false);
    parts[position]->setToolTip(QString());
}

void IpAddressEdit::FocusPart(int position, bool selectAll)
{
    QLineEdit* part = Part(position);
    // Out-of-range positions are ignored, so callers may pass one past the last part or one before
    // the first.
    if (!part)
        return;
    part->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        part->selectAll();
    else
        part->setCursorPosition(part->text().size());
}

void IpAddressEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOutParts();
}

void IpAddressEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        LayOutParts();
}

// Four equal parts with narrow dots between them, inside a line-edit frame.
void IpAddressEdit::LayOutParts()
{
    const int frame = 2;
    const QRect inner = rect().adjusted(frame, frame, -frame, -frame);
    const int dotWidth = std::max(4, fontMetrics().horizontalAdvance(QLatin1Char('.')) + 2);
    // The division truncates and the last part takes the rest: inner width 127 with dotWidth 6
    // gives parts of 27, 27, 27 and 28.
    const int partWidth = std::max(1, (inner.width() - 3 * dotWidth) / kPartCount);
    int x = inner.left();
    for (int i = 0; i < kPartCount; ++i) {
        if (i > 0) {
            dots[i - 1]->setGeometry(x, inner.top(), dotWidth, inner.height());
            x += dotWidth;
        }
        const int width = (i == kPartCount - 1) ? inner.right() + 1 - x : partWidth;
        parts[i]->setGeometry(x, inner.top(), width, inner.height());
        x += width;
    }
}

void IpAddressEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    // Only the sunken panel is drawn; the frameless parts sit inside its 2-pixel inset.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}
