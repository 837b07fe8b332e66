/*
 * Turns the text of a window description into a tree of Qt widgets in one pass over its lines. A
 * stack of open objects drives it: an "object" line creates a widget under the one on top and
 * pushes it, property lines change the top entry, and "end" places that widget and pops it.
 * Captions are applied as soon as they are read, while positions and sizes wait in the stack entry
 * until "end". The caller owns the root widget, and Qt's parent links own the rest.
 */
#include "plain_window.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

namespace {

// An object whose "end" has not been read yet; a coordinate the description leaves out stays 0.
struct TObjectLine {
  std::string kind;
  QWidget* widget = nullptr;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Drops the first and last character of a value that opens with a quote, so 'Open' gives Open;
// other values pass unchanged.
QString Quoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'') {
    value = value.substr(1, value.size() - 2);
  }
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QWidget* Create(const std::string& kind, QWidget* parent) {
  if (kind == "TButton") {
    return new QPushButton(parent);
  }
  if (kind == "TLabel") {
    return new QLabel(parent);
  }
  if (kind == "TGroupBox") {
    return new QGroupBox(parent);
  }
  if (kind == "TEdit") {
    return new QLineEdit(parent);
  }
  if (kind == "TMemo") {
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    return memo;
  }
  if (kind == "TListBox") {
    return new QListWidget(parent);
  }
  if (kind == "TImage") {
    return new QLabel(parent);
  }
  return new QWidget(parent);  // the control's place
}

// The window test comes last because the root is a plain QWidget that matches none of the casts. A
// memo, a list or a placeholder matches no branch and stays without text.
void SetText(QWidget* widget, const QString& text) {
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (widget->isWindow()) {
    widget->setWindowTitle(text);
  }
}

void Place(const TObjectLine& object) {
  // The root takes only its size; Left and Top are not applied to it. Returning here also keeps
  // the cast below to widgets from Create, where a TImage is a QLabel.
  if (object.widget->isWindow()) {
    object.widget->resize(object.width, object.height);
    return;
  }
  object.widget->setGeometry(object.left, object.top, object.width, object.height);
  if (object.kind == "TImage") {
    QPixmap picture(object.width, object.height);
    picture.fill(Qt::darkCyan);
    static_cast<QLabel*>(object.widget)->setPixmap(picture);
  }
}

}  // namespace

std::unique_ptr<QWidget> BuildPlainWindow(std::string_view description) {
  std::unique_ptr<QWidget> window;
  std::vector<TObjectLine> open;
  int skipping = 0;  // depth inside a {...} or (...) value
  while (!description.empty()) {
    const std::size_t end = description.find('\n');
    const std::string_view line = Trimmed(description.substr(0, end));
    // Without a final newline, end is npos: the line is the whole rest, and the empty view ends
    // the loop.
    description = end == std::string_view::npos ? "" : description.substr(end + 1);
    if (skipping > 0) {
      skipping -= line == "}" || line == ")" ? 1 : 0;
      continue;
    }
    if (line.rfind("object ", 0) == 0) {
      const std::size_t colon = line.find(':');
      TObjectLine object;
      object.kind = std::string(Trimmed(line.substr(colon + 1)));
      if (open.empty()) {
        window = std::make_unique<QWidget>();
        object.widget = window.get();
      } else {
        object.widget = Create(object.kind, open.back().widget);
      }
      open.push_back(object);
      continue;
    }
    if (line == "end" && !open.empty()) {
      // Its own coordinates are complete only now; nested objects were placed at their own "end",
      // relative to this widget.
      Place(open.back());
      open.pop_back();
      continue;
    }
    // For "Left = 16" the separator is at 4, so the name is "Left" and the value, from 7 on, is
    // "16".
    const std::size_t equals = line.find(" = ");
    if (open.empty() || equals == std::string_view::npos) {
      continue;
    }
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 3);
    if (value == "{" || value == "(") {
      skipping = 1;
      continue;
    }
    TObjectLine& object = open.back();
    if (name == "Left") {
      // std::stoi throws if the value does not start with a number, and nothing here catches it.
      object.left = std::stoi(std::string(value));
    } else if (name == "Top") {
      object.top = std::stoi(std::string(value));
    } else if (name == "Width") {
      object.width = std::stoi(std::string(value));
    } else if (name == "Height") {
      object.height = std::stoi(std::string(value));
    } else if (name == "Caption" || name == "Text") {
      SetText(object.widget, Quoted(value));
    }
  }
  // Null if the description held no object line.
  return window;
}
