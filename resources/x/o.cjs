/* Vellumark skin: a Qt style sheet for the main window. The window and its
   labels keep the face colour they get at load; fonts stay as laid out. */

QPushButton {
  background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #f1f5f3);
  color: palette(button-text);
  border: 1px solid #8fb5a7;
  border-radius: 5px;
  padding: 2px 10px;
}
QPushButton:hover {
  background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dcefe7);
  border-color: #2f9174;
}
QPushButton:pressed {
  background-color: #cfe6dd;
  border-color: #1b5b49;
}
QPushButton:focus {
  border: 2px solid #2f9174;
}
QPushButton:disabled {
  color: #8a8a8a;
  border-color: #c9c9c9;
}

QTreeView {
  background-color: #ffffff;
  border: 1px solid #8fb5a7;
  border-radius: 3px;
  selection-background-color: #2f9174;
  selection-color: #ffffff;
}
QTreeView::item:hover {
  background-color: #e6f3ee;
}
QTreeView::item:selected {
  background-color: #2f9174;
  color: #ffffff;
}

QHeaderView {
  background-color: #f7fbf9;
}
QHeaderView::section {
  background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7fbf9, stop:1 #dcefe7);
  color: #1b3d33;
  border: none;
  border-right: 1px solid #8fb5a7;
  border-bottom: 1px solid #8fb5a7;
  padding: 2px 6px;
}

QScrollBar:vertical {
  background: #eef5f2;
  width: 12px;
  margin: 0;
}
QScrollBar:horizontal {
  background: #eef5f2;
  height: 12px;
  margin: 0;
}
QScrollBar::handle:vertical {
  background: #9cc4b6;
  min-height: 24px;
  border-radius: 5px;
  margin: 1px;
}
QScrollBar::handle:horizontal {
  background: #9cc4b6;
  min-width: 24px;
  border-radius: 5px;
  margin: 1px;
}
QScrollBar::handle:hover {
  background: #2f9174;
}
QScrollBar::add-line, QScrollBar::sub-line {
  width: 0;
  height: 0;
}
QScrollBar::add-page, QScrollBar::sub-page {
  background: none;
}

QToolTip {
  background-color: #fffbe8;
  color: #1b3d33;
  border: 1px solid #8fb5a7;
  padding: 3px;
}
