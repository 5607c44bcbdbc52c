// The datablocks header first: Qt's keyword macros must not meet the block headers.
#include "datablocks/CBSaveVideo.h"

#include "shell/dialogs/VideoOptionsDlg.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "engine/UiPort.h"
#include "shell/dialogs/CompressorOptionsDlg.h"

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The values are copied into the model, so edits stay in the dialog until the caller reads them
// back. The controls are created here without contents; OnInitDialog fills them.
CVideoOptionsDlg::CVideoOptionsDlg(CVideoRecorder* recorder, int quality, int playbackRate, int keyFrameRate,
                                   const std::string& baseName, const std::string& savePath, QWidget* parent)
    : QDialog(parent), m_model(recorder, CVideoOptionsValues{quality, playbackRate, keyFrameRate, baseName, savePath})
{
    setWindowTitle(tr("Configure Video Capture Options"));
    auto* layout = new QVBoxLayout(this);

    auto* compressorRow = new QGridLayout;
    compressorRow->addWidget(new QLabel(tr("Video Compressor")), 0, 0);
    m_pCompressor = new QComboBox;
    m_pCompressor->setObjectName("compressor");
    compressorRow->addWidget(m_pCompressor, 0, 1);
    m_pConfigure = new QPushButton(tr("Configure This Compressor"));
    m_pConfigure->setObjectName("configureCompressor");
    compressorRow->addWidget(m_pConfigure, 0, 2);
    layout->addLayout(compressorRow);

    auto* file = new QGroupBox(tr("Save File"));
    auto* fileRows = new QGridLayout(file);
    fileRows->addWidget(new QLabel(tr("Base AVI Filename")), 0, 0);
    m_pBaseName = new QLineEdit;
    m_pBaseName->setObjectName("baseName");
    fileRows->addWidget(m_pBaseName, 0, 1);
    auto* browse = new QPushButton(tr("Browse"));
    browse->setObjectName("browse");
    fileRows->addWidget(browse, 0, 2);
    fileRows->addWidget(new QLabel(tr("Directory")), 1, 0);
    m_pFolder = new QLineEdit;
    m_pFolder->setObjectName("folder");
    m_pFolder->setReadOnly(true);
    fileRows->addWidget(m_pFolder, 1, 1, 1, 2);
    m_pExample = new QLabel;
    m_pExample->setObjectName("example");
    QPalette example = m_pExample->palette();
    example.setColor(QPalette::WindowText, QColor(90, 140, 180));
    m_pExample->setPalette(example);
    fileRows->addWidget(m_pExample, 2, 0, 1, 3);
    layout->addWidget(file);

    struct Row {
        const char* before;
        const char* after;
        const char* name;
    };
    // The row order must match the Number enum, because the loop index is what NumberField,
    // OnKillFocusNumber and OnSlider receive. Row 1 is therefore the key-frame interval and row 2
    // the playback rate, the reverse of the constructor's parameters.
    const Row rows[3] = {{"Compression Quality", "%", "quality"},
                         {"Add a Key Frame Every", "Frames", "keyFrameRate"},
                         {"Video Playback Rate", "Frames Per Second", "playbackRate"}};
    auto* numbers = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        numbers->addWidget(new QLabel(tr(rows[i].before)), i, 0);
        m_pEdits[i] = new QLineEdit;
        m_pEdits[i]->setObjectName(rows[i].name);
        m_pEdits[i]->setMaximumWidth(60);
        numbers->addWidget(m_pEdits[i], i, 1);
        numbers->addWidget(new QLabel(tr(rows[i].after)), i, 2);
        m_pSliders[i] = new QSlider(Qt::Horizontal);
        m_pSliders[i]->setObjectName(QString(rows[i].name) + "Slider");
        // The same 1 to 100 that TakeNumber enforces, so an accepted typed number always has a
        // slider position.
        m_pSliders[i]->setRange(1, 100);
        numbers->addWidget(m_pSliders[i], i, 3);
        // editingFinished comes on Enter or loss of focus, not on each keystroke, so a half-typed
        // number is not clamped while the user is still typing.
        connect(m_pEdits[i], &QLineEdit::editingFinished, this, [this, i] { OnKillFocusNumber(i); });
        connect(m_pSliders[i], &QSlider::valueChanged, this, [this, i](int position) { OnSlider(i, position); });
    }
    layout->addLayout(numbers);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pBaseName, &QLineEdit::editingFinished, this, [this] { OnKillFocusBaseName(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_pConfigure, &QPushButton::clicked, this, [this] { OnConfigureCompressor(); });
    connect(m_pCompressor, &QComboBox::currentIndexChanged, this, [this] { ShowCompressorButton(); });
}

// Returns a reference into the model's values, so assigning to the result stores the number. Any
// index other than the first two rows means the playback rate.
int& CVideoOptionsDlg::NumberField(int which)
{
    switch (which) {
    case kQuality: return Quality();
    case kKeyFrameRate: return KeyFrameRate();
    default: return PlaybackRate();
    }
}

int CVideoOptionsDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CVideoOptionsDlg::OnInitDialog()
{
    // Clearing and refilling the combo changes its index several times. The blocker holds those
    // signals back, so the button is updated once by the explicit call after the final selection.
    const QSignalBlocker block(m_pCompressor);
    m_pCompressor->clear();
    for (const std::string& line : m_model.CompressorLines()) m_pCompressor->addItem(Text(line));
    // OpenLine gives -1 without a recorder or compressors, which leaves the combo with no
    // selection.
    m_pCompressor->setCurrentIndex(m_model.OpenLine());
    ShowCompressorButton();
    for (int i = 0; i < 3; ++i) {
        // Filling a slider must not run OnSlider: a stored number outside 1 to 100 would be
        // replaced by the slider's clipped position. With the signal blocked, a stored 150 stays
        // 150 and shows so in the edit, while the slider stands at 100.
        const QSignalBlocker quiet(m_pSliders[i]);
        m_pSliders[i]->setValue(NumberField(i));
        m_pEdits[i]->setText(QString::number(NumberField(i)));
    }
    ShowFileNames();
}

void CVideoOptionsDlg::ShowCompressorButton()
{
    // Only an encoder with settings of its own has anything to configure.
    const CVideoCompressor* compressor = m_model.CompressorOfLine(m_pCompressor->currentIndex());
    // The compressor is null for the uncompressed entry as well as for no selection, so the null
    // test has to come before Options().
    m_pConfigure->setEnabled(compressor && !compressor->Options().empty());
}

// Shows name, folder and example together because TakeBaseName can change all three. setText does
// not emit editingFinished, so calling this from OnKillFocusBaseName does not loop.
void CVideoOptionsDlg::ShowFileNames()
{
    m_pBaseName->setText(Text(BaseName()));
    m_pFolder->setText(Text(SavePath()));
    m_pExample->setText(Text(m_model.NamingExample()));
}

void CVideoOptionsDlg::OnKillFocusNumber(int which)
{
    static const char* const kFields[] = {"Video quality", "Video key frame rate", "Video playback rate"};
    // The current number is passed along as the fallback for text that does not parse. Typing 250
    // stores 100 and typing 0 stores 1; the edit is then rewritten with the number actually kept.
    const int value = CVideoOptionsModel::TakeNumber(m_pEdits[which]->text().toStdString(),
                                                     kFields[std::clamp(which, 0, 2)], NumberField(which));
    NumberField(which) = value;
    const QSignalBlocker quiet(m_pSliders[which]);
    m_pSliders[which]->setValue(value);
    m_pEdits[which]->setText(QString::number(value));
}

// The position is already within the slider's range, so it is stored without going through
// TakeNumber.
void CVideoOptionsDlg::OnSlider(int which, int position)
{
    NumberField(which) = position;
    m_pEdits[which]->setText(QString::number(position));
}

void CVideoOptionsDlg::OnKillFocusBaseName()
{
    m_model.TakeBaseName(m_pBaseName->text().toStdString());
    ShowFileNames();
}

void CVideoOptionsDlg::OnBrowse()
{
    UiPort* ui = GetUiPort();
    if (!ui) return;
    // Folder and pattern are joined with no separator added, so a non-empty SavePath has to end in
    // one. An empty result leaves name and folder unchanged.
    const std::string chosen = ui->OpenFileDialog("Open", SavePath() + "*.avi", "AVI Files (*.avi);;All Files (*.*)");
    if (chosen.empty()) return;
    m_model.TakeBaseName(chosen);
    ShowFileNames();
}

void CVideoOptionsDlg::OnConfigureCompressor()
{
    // Works on the line shown in the combo, which need not be the recorder's selected compressor
    // yet; that selection is written in accept.
    CVideoCompressor* compressor = m_model.CompressorOfLine(m_pCompressor->currentIndex());
    if (!compressor) return;
    // Over this dialog, which stays modal meanwhile.
    CCompressorOptionsDlg settings(*compressor, this);
    settings.exec();
}

// The pending edits and the compressor choice are taken before QDialog::accept ends the modal
// loop, since the caller reads the values right after it. Cancel goes to reject and skips all of
// this.
void CVideoOptionsDlg::accept()
{
    // An edit still being typed in counts as left; one left alone keeps the folder as it is.
    for (int i = 0; i < 3; ++i)
        if (m_pEdits[i]->text() != QString::number(NumberField(i))) OnKillFocusNumber(i);
    // TakeBaseName takes the folder from the text too, and this edit displays the base name
    // without its folder, hence the comparison first.
    if (m_pBaseName->text() != Text(BaseName())) OnKillFocusBaseName();
    m_model.ApplyCompressorChoice(m_pCompressor->currentIndex());
    QDialog::accept();
}

// parentWindow must be null or have been a QWidget pointer when it became void*, because the cast
// checks nothing. The values are left untouched unless the dialog was accepted.
int RunVideoOptionsDialog(CVideoRecorder* recorder, CVideoOptionsValues& values, void* parentWindow)
{
    CVideoOptionsDlg dialog(recorder, values.quality, values.playbackRate, values.keyFrameRate, values.baseName,
                            values.savePath, static_cast<QWidget*>(parentWindow));
    if (dialog.DoModal() != QDialog::Accepted) return 3;
    // The order is that of the CVideoOptionsValues fields, not of the number rows; swapping the
    // integers would still compile.
    values = CVideoOptionsValues{dialog.Quality(), dialog.PlaybackRate(), dialog.KeyFrameRate(), dialog.BaseName(),
                                 dialog.SavePath()};
    return 1;
}

// Stores a plain function pointer in a static member of the block class, so one call serves every
// Save Video block and has to come before Configure is used.
void InstallVideoOptionsDialog() { CBSaveVideo::s_pfnConfigureDialog = RunVideoOptionsDialog; }
