#pragma once

// Placing a video widget into a host widget and taking it out again.

class MpVideoWidget;
class QWidget;

// Null for a null host; else a new widget that fills the host through a box layout.
MpVideoWidget* attachVideoWidget(QWidget* host);
// False when the host is null, holds no video widget or has no layout.
bool detachVideoWidget(QWidget* host);
