#include "qt/qt_edit_peers.h"

#include <QScrollBar>
#include <limits>

namespace {

constexpr TPeerLook kTextLook{QPalette::Text, QPalette::Base, false, true, true};

}  // namespace

void SetUnlimitedLength(QLineEdit& edit) {
  // Qt cuts every text, also one set by code, at 32,767 characters unless told otherwise;
  // the limit a vcl edit may have is vcl's to keep.
  edit.setMaxLength(std::numeric_limits<int>::max());
}

TQtEditPeer::TQtEditPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new QLineEdit(parent), events, scale, kTextLook) {
  QLineEdit* edit = Widget();
  SetUnlimitedLength(*edit);
  // Every change that vcl did not push is the user's, whether typed, pasted or made by
  // assistive technology (which calls setText), so that vcl holds what the field shows.
  QObject::connect(edit, &QLineEdit::textChanged, Receiver(), [this](const QString& text) {
    if (pushing_) {
      return;
    }
    const QPointer<QObject> alive(Receiver());
    Events().PeerTextEdited(FromQt(text));
    // The report may have run handlers that destroyed this peer.
    if (alive && !pushing_) {
      ReportSelection();
    }
  });
  auto selection = [this] {
    if (!pushing_) {
      ReportSelection();
    }
  };
  QObject::connect(edit, &QLineEdit::cursorPositionChanged, Receiver(), selection);
  QObject::connect(edit, &QLineEdit::selectionChanged, Receiver(), selection);
}

void TQtEditPeer::ReportSelection() {
  const QLineEdit* edit = Widget();
  const QString text = edit->text();
  const qsizetype start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const qsizetype end = edit->hasSelectedText() ? edit->selectionEnd() : start;
  const std::size_t narrowStart = NarrowOffsetOf(text, start);
  Events().PeerSelectionEdited(narrowStart, NarrowOffsetOf(text, end) - narrowStart);
}

void TQtEditPeer::SetText(std::string_view text) {
  pushing_ = true;
  Widget()->setText(ToQt(text));
  // New text puts the caret at the start, as vcl keeps it.
  Widget()->setCursorPosition(0);
  pushing_ = false;
}

void TQtEditPeer::SetReadOnly(bool readOnly) {
  Widget()->setReadOnly(readOnly);
}

void TQtEditPeer::SetSelection(std::size_t start, std::size_t length) {
  const QString text = Widget()->text();
  const qsizetype from = PositionOfNarrow(text, start);
  const qsizetype to = PositionOfNarrow(text, start + length);
  pushing_ = true;
  if (to > from) {
    Widget()->setSelection(static_cast<int>(from), static_cast<int>(to - from));
  } else {
    Widget()->setCursorPosition(static_cast<int>(from));
  }
  pushing_ = false;
}

TQtMemoPeer::TQtMemoPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new TMemoView(parent), events, scale, kTextLook) {
  TMemoView* memo = Widget();
  // vcl decides; until it says otherwise the memo takes typing like any edit.
  memo->SetReadOnly(false);
  QObject::connect(memo, &TMemoView::TextEdited, Receiver(), [this] {
    const QPointer<QObject> alive(Receiver());
    Events().PeerTextEdited(std::string(Widget()->NarrowText()));
    // vcl holds the edit now; the report may have run handlers that destroyed this peer.
    if (alive) {
      Widget()->Reattach();
    }
  });
  QObject::connect(memo, &TMemoView::SelectionEdited, Receiver(), [this] {
    const TMemoView* view = Widget();
    Events().PeerSelectionEdited(view->NarrowSelectionStart(), view->NarrowSelectionLength());
  });
}

void TQtMemoPeer::ReadTextFrom(const std::string& text) {
  Widget()->Attach(text);
}

void TQtMemoPeer::TextChanging() {
  Widget()->TextChanging();
}

void TQtMemoPeer::SetText(std::string_view text) {
  TMemoView* memo = Widget();
  if (memo->IsAttachedText(text)) {
    memo->TextReplaced();
  } else {
    memo->SetNarrowText(text);
  }
}

void TQtMemoPeer::AppendText(std::string_view text) {
  TMemoView* memo = Widget();
  const std::string_view shown = memo->NarrowText();
  // vcl has appended to the text the memo reads: only the lines need to follow.
  if (memo->Attached() && shown.size() >= text.size() &&
      shown.substr(shown.size() - text.size()) == text) {
    memo->TextAppended(shown.size() - text.size());
  } else {
    memo->AppendNarrow(text);
  }
}

void TQtMemoPeer::SetReadOnly(bool readOnly) {
  Widget()->SetReadOnly(readOnly);
}

void TQtMemoPeer::SetSelection(std::size_t start, std::size_t length) {
  Widget()->SetNarrowSelection(start, length);
}

void TQtMemoPeer::SetScrollBars(TScrollStyle scrollBars) {
  const bool vertical = scrollBars == ssVertical || scrollBars == ssBoth;
  const bool horizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
  Widget()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  Widget()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
}

void TQtMemoPeer::SetWordWrap(bool wrap) {
  Widget()->SetWordWrap(wrap);
}
