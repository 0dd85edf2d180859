#include "installer/TForm1.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "installer/TAmberRdModule.h"
#include "platform/core/MessageHook.h"

namespace installer {

namespace {

constexpr int kDesignWidth = 504;
constexpr int kDesignHeight = 365;

const char kStyle[] = R"(
QPushButton { background: #c8701a; color: white; border: none; border-radius: 4px; font-size: 12px; }
QPushButton:hover { background: #e08a2c; }
QPushButton:pressed { background: #a85a10; }
QPushButton#Button2 { background: #8c7b6a; }
QPushButton#Button2:hover { background: #a6937f; }
QLineEdit { border: 1px solid #c89a5a; border-radius: 3px; background: white; color: #4a3a2a; padding: 0 4px; }
)";

void report(const std::string& text) noexcept
{
    try {
        platform::showMessage(text);
    } catch (...) {
        std::fputs("an error could not be reported\n", stderr);
    }
}

// Runs the work of a click: an exception never leaves it; a step that failed shows its own text.
template <typename Body>
void guarded(const char* operation, Body&& body) noexcept
{
    try {
        body();
    } catch (const InstallError& error) {
        report(error.what());
    } catch (const std::exception& error) {
        report(std::string("Error in ") + operation + ": " + error.what());
    } catch (...) {
        report(std::string("Error in ") + operation);
    }
}

QLabel* makePicture(QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setScaledContents(true);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

void assignPicture(int index, QLabel* image)
{
    platform::gui::Bitmap page;
    platform::gui::AssignBitmap(AmberRdModule().picture(index), page);
    if (!page.isEmpty())
        image->setPixmap(QPixmap::fromImage(page.image()));
}

}  // namespace

void startDetached(const std::string& program, const std::string& folder)
{
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setWorkingDirectory(QString::fromStdString(folder));
    if (!process.startDetached())
        throw std::runtime_error(process.errorString().toStdString());
}

TForm1::TForm1(InstallerEnvironment environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      wizard_(std::make_unique<InstallerWizard>(std::move(environment))),
      folderDialog_([](QWidget* owner, const QString& title, const QString& start) {
          // Qt's own dialog, which speaks the interface's language; the desktop's would speak the
          // session's.
          return QFileDialog::getExistingDirectory(owner, title, start,
                                                   QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
      }),
      terminate_([] { QCoreApplication::exit(0); })
{
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(kLinkName));
    setStyleSheet(kStyle);
    setFixedSize(kDesignWidth, kDesignHeight);

    // Back to front: the folder page, the finish page, the welcome page.
    Layout1 = new QWidget(this);
    Image2 = makePicture(Layout1);
    Image3 = makePicture(Layout1);
    Image1 = makePicture(Layout1);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    Edit1->setGeometry(80, 192, 281, 22);
    Button3 = new QPushButton(QString::fromUtf8(kChooseFolderText), this);
    Button3->setObjectName("Button3");
    Button3->setGeometry(368, 192, 105, 22);
    Button1 = new QPushButton(QString::fromUtf8(kNextText), this);
    Button1->setObjectName("Button1");
    Button1->resize(80, 22);
    Button2 = new QPushButton(QString::fromUtf8(kQuitText), this);
    Button2->setObjectName("Button2");
    Button2->resize(80, 22);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    FormCreate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    guarded("FormCreate", [this] {
        assignPicture(0, Image1);
        assignPicture(1, Image2);
        assignPicture(2, Image3);
        wizard_->FormCreate();
        showScreen();
    });
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    guarded("FormResize", [this] { FormResize(); });
}

void TForm1::FormResize()
{
    Layout1->setGeometry(rect());
    for (QLabel* image : {Image1, Image2, Image3})
        image->setGeometry(Layout1->rect());
    const auto at = placeButtons(Image1->width(), Image1->height(), Button2->width(), Button2->height(),
                                 Button1->width());
    Button2->move(static_cast<int>(std::lround(at.quitX)), static_cast<int>(std::lround(at.quitY)));
    Button1->move(static_cast<int>(std::lround(at.nextX)), static_cast<int>(std::lround(at.nextY)));
}

void TForm1::Button1Click()
{
    bool quit = false;
    guarded("Button1Click", [&] {
        // Unpacking runs here, on the event loop; show the wait and keep a second press out.
        Button1->setEnabled(false);
        setCursor(Qt::WaitCursor);
        struct Restore {
            TForm1* form;
            ~Restore()
            {
                form->Button1->setEnabled(true);
                form->unsetCursor();
            }
        } restore{this};
        quit = wizard_->Button1Click() == InstallerWizard::Outcome::Quit;
    });
    guarded("Button1Click", [this] { showScreen(); });
    if (quit)
        terminate();
}

void TForm1::Button2Click()
{
    terminate();
}

void TForm1::Button3Click()
{
    guarded("Button3Click", [this] {
        const FolderDialog dialog = folderDialog_;
        const QString chosen = dialog(this, QString::fromUtf8(kChooseFolderTitle),
                                      QString::fromStdString(wizard_->folderDialogStart()));
        wizard_->Button3Click(chosen.toStdString());
        showScreen();
    });
}

void TForm1::showScreen()
{
    const WizardScreen& screen = wizard_->screen();
    Image1->setVisible(screen.image1);
    Image2->setVisible(screen.image2);
    Image3->setVisible(screen.image3);
    Edit1->setVisible(screen.edit1);
    Button3->setVisible(screen.button3);
    Edit1->setText(QString::fromStdString(wizard_->installFolder()));
    Button1->setText(QString::fromStdString(screen.nextText));
}

void TForm1::terminate()
{
    guarded("Terminate", [this] {
        const std::function<void()> terminate = terminate_;
        terminate();
    });
}

}  // namespace installer
