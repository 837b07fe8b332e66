// The memo's widget: a multi-line text view over the memo's 8-bit text exactly as it is
// given (no break of its own), read where vcl keeps it (Attach) or held here, wrapped
// incrementally and converted only where drawn or asked for, so that a text that grows by
// appends costs in proportion to what is appended and one copy of it is kept. Selection,
// caret, keyboard and mouse navigation, copying and accessibility work on the exact text.
// Positions inside are byte offsets; the positions of the public interface that do not say
// otherwise count UTF-16 code units, as Qt and assistive technology do.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QStringView>
#include <climits>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "qt/font_char_widths.h"
#include "qt/layout_font.h"
#include "qt/settle_later.h"
#include "qt/utf16_index.h"
#include "qt/wrapped_text.h"

class QTextLayout;

class TMemoView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TMemoView(QWidget* parent = nullptr);
  ~TMemoView() override;

  // The whole text, converted for whoever asks for all of it.
  QString Text() const;
  qsizetype Length() const;
  std::string_view NarrowText() const { return text_.Text(); }
  // Replaces the text; the caret goes to the start and the view to the top.
  void SetText(QStringView text);
  void SetNarrowText(std::string_view text);
  // Adds text at the end. Caret, selection and scroll position stay where they are.
  void AppendText(QStringView text);
  void AppendNarrow(std::string_view text);

  // Reads the text from `text`, which holds what this shows and outlives it, instead of
  // holding a copy. From then on the owner changes it and says so: TextAppended with the size
  // before, TextReplaced after any other change. An edit by the user is made in a copy until
  // the owner has taken it and Reattach is called.
  void Attach(const std::string& text);
  bool Attached() const { return text_.Attached(); }
  // Whether `text` is the attached text itself.
  bool IsAttachedText(std::string_view text) const;
  void TextAppended(std::size_t oldSize);
  // Before a change that TextReplaced will tell: assistive technology hears what it removed.
  void TextChanging();
  void TextReplaced();
  void Reattach();

  // The selection in bytes of the 8-bit text. Setting it takes effect once per burst (as
  // the window's data handler moves it several times an event): whatever reads it, or the
  // loop's next turn, applies the last one set.
  void SetNarrowSelection(std::size_t start, std::size_t length);
  std::size_t NarrowSelectionStart() const;
  std::size_t NarrowSelectionLength() const;

  // Selects `length` characters from `start` (the caret ends at start + length, a negative
  // length selects backwards) and scrolls the caret into view.
  void SetSelection(qsizetype start, qsizetype length);
  qsizetype SelectionStart() const { return PositionOf(NarrowSelectionStart()); }
  qsizetype SelectionLength() const;
  qsizetype CaretPosition() const;
  // SetSelection on the user's behalf (assistive technology): reported as SelectionEdited.
  void SelectAsUser(qsizetype start, qsizetype length);
  QString SelectedText() const;

  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return readOnly_; }
  void SetWordWrap(bool wrap);
  bool WordWrap() const { return wordWrap_; }

  // Byte offsets into the text's 8-bit form, and back.
  std::size_t NarrowOffset(qsizetype pos) const;
  qsizetype PositionOfNarrow(std::size_t narrow) const { return PositionOf(narrow); }
  std::size_t NarrowLength() const { return NarrowText().size(); }

  const TWrappedText& Lines() const { return text_; }
  qsizetype FirstVisibleLine() const;
  qsizetype VisibleLineCount() const;
  // The box of the character at pos in viewport coordinates (a caret-wide box at a line's
  // end); and the position nearest to a point of the viewport.
  QRect CharacterRect(qsizetype pos) const;
  qsizetype PositionAt(QPointF point) const;
  // Brings the caret into view at the loop's next turn (or before anything reads where
  // the view stands), so that a burst of appends that each move the caret scrolls once.
  void EnsureCaretVisible();
  void EnsureVisible(qsizetype pos);

 public slots:
  void Copy();
  void Cut();
  void Paste();
  void SelectAll();

 signals:
  // The user changed the text (only when not read-only).
  void TextEdited();
  // The user moved the caret or changed the selection.
  void SelectionEdited();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  qsizetype PositionOf(std::size_t byte) const;
  qsizetype Size() const { return text_.Size(); }
  int LineHeight() const;
  qreal WrapWidthForViewport() const;
  // The start of the character that holds byte pos.
  qsizetype CharStart(qsizetype pos) const;
  // Selects from anchor to caret (bytes, snapped to characters) and scrolls to the caret.
  void Select(qsizetype anchor, qsizetype caret);
  // Applies the selection last set by SetNarrowSelection, if any is waiting.
  void TakeSelection() const;
  void Edit(qsizetype pos, qsizetype removed, std::string_view inserted);
  // What follows any change of the text from pos on.
  void Edited(qsizetype pos);
  // What follows text appended after oldSize bytes.
  void AppendedAfter(qsizetype oldSize);
  // What follows a text replaced as a whole; `before` is the old text for assistive
  // technology, when it is still there.
  void Replaced(const QString& before);
  void ReplaceSelection(QStringView inserted);
  QRect CharacterBox(qsizetype pos) const;
  qsizetype ByteAt(QPointF point) const;
  void EnsureByteVisible(qsizetype pos);
  void UpdateScrollBars();
  // The scroll bars' ranges, the caret's scroll into view, the repaint a change asks for and
  // the caret's blink wait for Settle, which the loop runs once after a burst of changes;
  // whatever reads the scroll position settles first, so no one sees them stale.
  void Settle() const;
  // Repaints once the burst is over; when `from` is given, only if the text changed from
  // there is then in sight.
  void RepaintLater(qsizetype from = -1);
  // Repaints the viewport from y = top down, and remembers it until the paint.
  void RepaintBelow(int top);
  void RestartBlinkLater();
  int HorizontalOffset() const;
  // Moves the caret (keeping the anchor when extending) on the user's behalf.
  void MoveCaret(qsizetype pos, bool extend);
  void NotifyCaretMoved();
  void RestartBlink();
  // Lays out one line for drawing and measuring.
  void LayoutLine(QTextLayout& layout, qsizetype line) const;
  // Positions in the laid-out line of the byte at pos, and back.
  qsizetype UnitsInLine(qsizetype line, qsizetype pos) const;
  qsizetype ByteInLine(qsizetype line, qsizetype units) const;
  qreal CaretX(qsizetype line, qsizetype pos) const;
  qsizetype PositionInLine(qsizetype line, qreal x) const;
  qsizetype LineTop(qsizetype line) const;
  qsizetype VerticalMove(qsizetype lines) const;
  qsizetype NextCharPos(qsizetype pos) const;
  qsizetype PreviousCharPos(qsizetype pos) const;
  qsizetype WordStart(qsizetype pos) const;
  qsizetype WordEnd(qsizetype pos) const;
  void DragTo(QPointF point);

  TFontCharWidths widths_;
  TWrappedText text_;
  TUtf16Index positions_;
  // The text this reads when it is its own, between an edit by the user and Reattach.
  const std::string* attachedTo_ = nullptr;
  // The text before a change of the attached text, kept only for assistive technology.
  QString replacedText_;
  TLayoutFonts fonts_;
  int lineHeight_;  // of the font, measured when it is set
  qsizetype anchor_ = 0;
  qsizetype caret_ = 0;
  // The x the caret keeps while moving up and down, -1 when none.
  qreal goalX_ = -1;
  bool readOnly_ = true;
  bool wordWrap_ = true;
  bool caretShown_ = false;
  bool dragging_ = false;
  QPointF dragPoint_;
  QBasicTimer blinkTimer_;
  QBasicTimer dragScrollTimer_;
  // The widest line seen when not wrapping, for the horizontal scroll bar.
  qreal widest_ = 0;
  bool rangesStale_ = false;
  bool caretToShow_ = false;
  bool repaintWanted_ = false;
  bool blinkToRestart_ = false;
  // A selection set and not yet applied, in bytes.
  bool selectionWaiting_ = false;
  qsizetype waitingAnchor_ = 0;
  qsizetype waitingCaret_ = 0;
  // The first byte changed since the last settling; the lines above it are as they were.
  qsizetype changedFrom_ = -1;
  // The viewport is due to be repainted whole from this y down (INT_MAX: nothing known), so
  // that a scroll need not move lines that will be drawn again anyway.
  int repaintFrom_ = INT_MAX;
  TSettleLater settleLater_{this, [this] { Settle(); }};
};
