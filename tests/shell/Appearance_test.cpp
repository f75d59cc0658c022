#include "gui/Appearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/FileList.h"
#include "app/MainWindow.h"
#include "gui/ProgramIcon.h"
#include "shell/Clock.h"
#include "shell/FileTests.h"
#include "shell/PointerPrinter.h"
#include "support/OfficeStandIn.h"
#include "support/QtPrinters.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/PropertyWindow.h"

namespace vm {
namespace {

// The folder comes from the VELLUMARK_SOURCE_DIR macro at compile time, so resources are read from
// the source tree, not from an installed copy.
QString Resource(const QString& name) {
  return QStringLiteral(VELLUMARK_SOURCE_DIR "/resources/") + name;
}

// Every test works in a program folder of its own, empty unless it says so.
class AppearanceTest : public ::testing::Test {
 protected:
  // Settings are cleared on both sides, so none left by another test can change this one and none
  // of this one's outlast it.
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
  void Provide(const QString& name, const QByteArray& bytes) {
    test::WriteFile(programFolder.filePath(name), bytes);
  }
  // A failed ASSERT here ends only this helper, not the calling test, which then runs on without
  // the file.
  void ProvideResource(const QString& name) {
    QFile file(Resource(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    Provide(name, file.readAll());
  }
  static QColor Background(QWidget* widget) { return widget->palette().color(QPalette::Window); }
  // The control's own background is the colour (drawn by itself, or by the
  // face-coloured frame or window behind it).
  static bool Painted(QWidget* widget, const QColor& colour) {
    // WA_SetPalette demands a palette set on the control itself, so one merely inherited in the
    // same colour does not count. The nearest widget, the control included, that fills its own
    // background then decides: a radio button in a group box is painted when the box fills with
    // the face colour. If none fills, nothing is painted.
    if (!widget->testAttribute(Qt::WA_SetPalette) || Background(widget) != colour) return false;
    for (QWidget* w = widget; w; w = w->parentWidget())
      if (w->autoFillBackground()) return Background(w) == colour;
    return false;
  }

  // programFolderScope is built after programFolder, whose path it takes, and destroyed before it,
  // since members go in reverse order.
  QTemporaryDir programFolder;
  test::ProgramFolderScope programFolderScope{programFolder.path()};
  test::RandomScope random{[] { return 0.5; }};  // no home page visit
  test::ScriptedUiScope ui;
  test::ReachableOfficeScope office;
};

// A colour scheme whose face colour differs from every other colour in play.
class SchemeScope {
 public:
  // The palette is saved before the Button colour is changed, so the destructor restores exactly
  // what was there.
  SchemeScope() : saved_(QGuiApplication::palette()) {
    QPalette scheme = saved_;
    scheme.setColor(QPalette::Button, QColor(0xc4, 0xb8, 0x9a));
    QApplication::setPalette(scheme);
  }
  ~SchemeScope() { QApplication::setPalette(saved_); }
  // Copying is deleted so that only one object puts the saved palette back.
  SchemeScope(const SchemeScope&) = delete;
  SchemeScope& operator=(const SchemeScope&) = delete;

 private:
  QPalette saved_;
};

TEST_F(AppearanceTest, TheFaceColourIsTheSchemesButtonFace) {
  SchemeScope scheme;
  EXPECT_EQ(FaceColour(), QColor(0xc4, 0xb8, 0x9a));
}

TEST_F(AppearanceTest, FaceColoursGoBehindOptionsCheckBoxesFramesAndLabelsOnly) {
  SchemeScope scheme;
  QWidget window;
  window.setAutoFillBackground(true);
  auto* frame = new QGroupBox(QStringLiteral("Frame"), &window);
  // Each control is owned by window or frame and goes with them; the bool says whether it should
  // show the face colour.
  const std::pair<QWidget*, bool> controls[] = {
      {frame, true},
      {new QRadioButton(QStringLiteral("Option"), frame), true},
      {new QCheckBox(QStringLiteral("Check"), &window), true},
      {new QLabel(QStringLiteral("Label"), &window), true},
      {new QLineEdit(frame), false},
      {new QPushButton(QStringLiteral("Button"), &window), false},
      {new QProgressBar(&window), false},
      {new QTreeView(&window), false},
  };
  ApplyFaceColours(&window);
  EXPECT_TRUE(Painted(&window, FaceColour()));
  for (const auto& [control, painted] : controls) {
    EXPECT_EQ(Painted(control, FaceColour()), painted) << control->metaObject()->className();
  }
}

TEST_F(AppearanceTest, WithoutTheSkinTheMainWindowKeepsItsColoursButThePropertyWindowIsFaced) {
  SchemeScope scheme;
  // A folder where the skin belongs is no skin.
  ASSERT_TRUE(QDir(programFolder.path()).mkpath(QStringLiteral("x/o.cjs")));
  MainWindow mainWindow;
  mainWindow.runStartUp();
  EXPECT_TRUE(mainWindow.styleSheet().isEmpty());
  // With no skin the main window's background stays white, not the face colour.
  EXPECT_EQ(Background(&mainWindow), QColor(Qt::white));

  FileList files;
  PropertyWindow propertyWindow(files, &mainWindow);
  propertyWindow.load();
  EXPECT_TRUE(Painted(&propertyWindow, FaceColour()));
  for (const char* name : {"Frame1", "Frame2", "Frame7", "Frame8", "Frame9", "Option1", "Option17"})
    EXPECT_TRUE(Painted(propertyWindow.findChild<QWidget*>(QLatin1String(name)), FaceColour()))
        << name;
  EXPECT_TRUE(propertyWindow.styleSheet().isEmpty());
  // Loading with no skin must not show any message box.
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AppearanceTest, WithTheSkinTheMainWindowIsFacedAndSkinned) {
  SchemeScope scheme;
  const QByteArray skin = "QPushButton { border: 2px solid #2f9174; }\n";
  Provide(QStringLiteral("x/o.cjs"), skin);
  MainWindow mainWindow;
  mainWindow.runStartUp();
  // The skin's bytes become the style sheet as they are, decoded as UTF-8.
  EXPECT_EQ(mainWindow.styleSheet(), QString::fromUtf8(skin));
  EXPECT_TRUE(Painted(&mainWindow, FaceColour()));
  // Push buttons keep their own white.
  auto* next = mainWindow.findChild<QPushButton*>(QStringLiteral("PushButton2"));
  // Push buttons keep a white Button colour even where everything around them is faced.
  EXPECT_EQ(next->palette().color(QPalette::Button), QColor(Qt::white));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AppearanceTest, OurSkinIsAStyleSheetQtReads) {
  QStringList complaints;
  // A lambda passed as a QtMessageHandler cannot capture anything, so it reaches the list through
  // this static pointer.
  static QStringList* sink = nullptr;
  sink = &complaints;
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
  ProvideResource(QStringLiteral("x/o.cjs"));
  {
    MainWindow mainWindow;
    mainWindow.runStartUp();
    mainWindow.show();
    // ensurePolished applies the style sheet now, so Qt reports any rule it cannot read while the
    // handler is still installed.
    for (QWidget* control : mainWindow.findChildren<QWidget*>()) control->ensurePolished();
    EXPECT_FALSE(mainWindow.styleSheet().isEmpty());
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(complaints.filter(QStringLiteral("style"), Qt::CaseInsensitive).isEmpty())
      << complaints.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AppearanceTest, TheHandCursorIsLoadedWhenPresent) {
  const std::tuple<const char*, QByteArray, bool, int> cases[] = {
      // case, file contents (empty: no file), custom picture, error label
      {"missing", {}, false, 0},
      {"ours", "ours", true, 0},
      {"garbage", "not a cursor", false, 106},
  };
  for (const auto& [name, bytes, loaded, label] : cases) {
    // Each case first removes the file the case before it left, so a missing file really means
    // missing.
    QFile::remove(programFolder.filePath(QStringLiteral("HAND-M.CUR")));
    // "ours" copies the real cursor from the resources; any other non-empty bytes are written as
    // they are.
    if (bytes == "ours")
      ProvideResource(QStringLiteral("HAND-M.CUR"));
    else if (!bytes.isEmpty())
      Provide(QStringLiteral("HAND-M.CUR"), bytes);
    ui->messages.clear();
    MainWindow mainWindow;
    mainWindow.runStartUp();
    EXPECT_EQ(mainWindow.pointer().HasCustomImage(), loaded) << name;
    if (label == 0) {
      EXPECT_TRUE(ui->messages.empty()) << name;
    } else {
      ASSERT_EQ(ui->messages.size(), 1u) << name;
      EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("Invalid picture"))) << name;
      // The message must name the line number the case gives.
      EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("Form_Load at line %1").arg(label)))
          << ui->messages[0].text.toStdString();
    }
  }
}

TEST_F(AppearanceTest, BothWindowsShowTheProgramsIcon) {
  for (const int size : {32, 48, 128, 256})
    ProvideResource(QStringLiteral("icons/vellumark-%1.png").arg(size));
  // The sizes are read after the PNGs are in the program folder, so they show what was found
  // there.
  const QList<QSize> sizes = ProgramIcon().availableSizes();
  for (const int size : {32, 48, 128, 256}) {
    EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // 24-bit colour at 32 pixels, an alpha channel above.
    const QImage image(programFolder.filePath(QStringLiteral("icons/vellumark-%1.png").arg(size)));
    // The 32-pixel icon is expected to lack an alpha channel, and every larger one to have it.
    EXPECT_EQ(image.hasAlphaChannel(), size != 32) << size;
  }
  MainWindow mainWindow;
  mainWindow.runStartUp();
  FileList files;
  PropertyWindow propertyWindow(files, &mainWindow);
  propertyWindow.load();
  EXPECT_EQ(mainWindow.windowIcon().availableSizes(), sizes);
  EXPECT_EQ(propertyWindow.windowIcon().availableSizes(), sizes);
}

// Mouse movement with no button pressed, as the window system sends it.
void Hover(QWidget* control, QPoint at) {
  // The global position is mapped from the control, so the event carries both points a real move
  // would.
  QMouseEvent move(QEvent::MouseMove, at, control->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(control, &move);
}

struct HoverCase {
  const char* control;  // the window's own name: its background
  PointerState before;
  PointerState after;
};

TEST_F(AppearanceTest, HoverSetsTheWindowsPointerByItsTable) {
  MainWindow mainWindow;
  FileList files;
  PropertyWindow propertyWindow(files, &mainWindow);
  const HoverCase mainWindowCases[] = {
      {"PushButton1", PointerState::Default, PointerState::Custom},
      {"PushButton2", PointerState::Default, PointerState::Custom},
      {"PushButton3", PointerState::Default, PointerState::Custom},
      {"PushButton4", PointerState::Default, PointerState::Custom},
      {"PushButton8", PointerState::Default, PointerState::Custom},
      {"PushButton9", PointerState::Default, PointerState::Custom},
      {"Form1", PointerState::Custom, PointerState::Default},
  };
  const HoverCase propertyWindowCases[] = {
      {"PushButton1", PointerState::Default, PointerState::Custom},
      {"PushButton2", PointerState::Default, PointerState::Custom},
      {"PushButton4", PointerState::Default, PointerState::Custom},
      {"Form2", PointerState::Custom, PointerState::Default},
      {"Frame1", PointerState::Custom, PointerState::Default},
      {"Frame2", PointerState::Custom, PointerState::Default},
      {"Frame7", PointerState::Custom, PointerState::Default},
      {"Frame8", PointerState::Custom, PointerState::Default},
      {"Frame9", PointerState::Custom, PointerState::Default},
      // Controls without a handler leave the hand in place.
      {"Text1", PointerState::Custom, PointerState::Custom},
      {"Text13", PointerState::Custom, PointerState::Custom},
      {"Option3", PointerState::Custom, PointerState::Custom},
      {"ProgressBar1", PointerState::Custom, PointerState::Custom},
  };
  // The vectors copy each window's cases so that both windows can go through one loop.
  const std::pair<QWidget*, std::vector<HoverCase>> windows[] = {
      {&mainWindow, {std::begin(mainWindowCases), std::end(mainWindowCases)}},
      {&propertyWindow, {std::begin(propertyWindowCases), std::end(propertyWindowCases)}},
  };
  for (const auto& [window, cases] : windows) {
    window->show();
    WindowPointer& pointer = window == &mainWindow
                                 ? mainWindow.pointer()
                                 : static_cast<PropertyWindow*>(window)->pointer();
    for (const HoverCase& c : cases) {
      // findChild searches only children, so a case that names the window itself is matched
      // through objectName.
      QWidget* control = window->objectName() == QLatin1String(c.control)
                             ? window
                             : window->findChild<QWidget*>(QLatin1String(c.control));
      ASSERT_NE(control, nullptr) << c.control;
      // A corner of the control's own that no child covers.
      const QPoint at(2, control->height() - 3);
      ASSERT_EQ(control->childAt(at), nullptr) << c.control;
      // The state is set before each hover, so the state read afterwards comes from that hover
      // alone.
      pointer.Set(c.before);
      Hover(control, at);
      EXPECT_EQ(pointer.state(), c.after) << c.control;
      // While a long operation shows the hourglass, nothing changes it.
      pointer.Set(PointerState::Hourglass);
      Hover(control, at);
      EXPECT_EQ(pointer.state(), PointerState::Hourglass) << c.control;
    }
  }
}

TEST_F(AppearanceTest, AHandFromAButtonStaysOverATextBoxAndGoesOverTheFrame) {
  ProvideResource(QStringLiteral("HAND-M.CUR"));
  MainWindow mainWindow;
  FileList files;
  PropertyWindow propertyWindow(files, &mainWindow);
  propertyWindow.load();
  propertyWindow.show();
  auto* start = propertyWindow.findChild<QWidget*>(QStringLiteral("PushButton1"));
  auto* frame = propertyWindow.findChild<QWidget*>(QStringLiteral("Frame1"));
  auto* text = propertyWindow.findChild<QWidget*>(QStringLiteral("Text1"));
  Hover(start, start->rect().center());
  EXPECT_EQ(propertyWindow.pointer().state(), PointerState::Custom);
  // While the state is Custom the text box shows a bitmap cursor, the hand, in place of its own
  // I-beam; once the frame sets Default, it has the I-beam back.
  EXPECT_EQ(text->cursor().shape(), Qt::BitmapCursor);  // the hand, not the I-beam
  Hover(text, text->rect().center());
  EXPECT_EQ(propertyWindow.pointer().state(), PointerState::Custom);
  Hover(frame, QPoint(2, frame->height() - 3));
  EXPECT_EQ(propertyWindow.pointer().state(), PointerState::Default);
  EXPECT_EQ(text->cursor().shape(), Qt::IBeamCursor);
}

// No HAND-M.CUR is provided here, so the Custom state is reached yet the window still shows the
// arrow.
TEST_F(AppearanceTest, WithoutTheHandAButtonSetsTheCustomStateShowingNoHand) {
  MainWindow mainWindow;
  mainWindow.runStartUp();
  mainWindow.show();
  auto* add = mainWindow.findChild<QWidget*>(QStringLiteral("PushButton1"));
  Hover(add, add->rect().center());
  EXPECT_EQ(mainWindow.pointer().state(), PointerState::Custom);
  EXPECT_EQ(mainWindow.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vm
