// A plain Qt window with the widgets a window description lists, where it places them: the
// baseline the demo window's start-up is measured against. It reads only what placing and
// labelling need (class, Left, Top, Width, Height, Caption, Text); Qt's own widgets stand
// for vcl's.
#pragma once

#include <QWidget>
#include <memory>
#include <string_view>

std::unique_ptr<QWidget> BuildPlainWindow(std::string_view description);
