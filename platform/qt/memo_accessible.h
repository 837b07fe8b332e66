// What assistive technology sees of a memo: an editable-text object whose text is exactly
// the memo's text, with its caret and selection.
#pragma once

#include <QAccessibleWidget>

class TMemoView;

// The widget base makes it the memo's accessible object; the text interface is reached through
// interface_cast.
class TMemoAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TMemoAccessible(TMemoView* memo);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text kind) const override;
  QAccessible::State state() const override;

  // Both offsets are set to 0 when there is no such selection.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  // The caret goes to endOffset. Indexes other than 0 are ignored.
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  // Takes a screen point; -1 when it lies outside the viewport.
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  // The cast is unchecked and relies on the constructor accepting nothing but a TMemoView.
  TMemoView* Memo() const;
};
