#include "keypaddlg.h"
#include "dialogslog.h"
#include "roundedshape.h"
#include "ui_keypaddlg.h"

#include <QDebug>
#include <QLineEdit>

namespace {
// Layer after Shift and after the symbol key, indexed by the current layer.
constexpr int afterShift[] = { 1, 0, 3, 2 };
constexpr int afterSymbols[] = { 2, 2, 0, 0 };
constexpr int layerCount = 4;

// A key label shows "&" only when it is doubled; a single one would be taken as a mnemonic.
QString keyLabel(QChar glyph)
{
    return glyph == QLatin1Char('&') ? QStringLiteral("&&") : QString(glyph);
}
} // namespace

KeypadDlg::KeypadDlg(QWidget *parent, QObject *target)
    : QDialog(parent)
    , ui(new Ui::KeypadDlg)
{
    qCDebug(lcDialogs) << "KeypadDlg Init";
    if (target && target->inherits("QLineEdit"))
        lineEdit = static_cast<QLineEdit *>(target);
    else
        this->target = target;

    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepRoundedShape(this, 8);

    keyMap = {
        { ui->buttonQ, QStringLiteral("qQ11") }, { ui->buttonW, QStringLiteral("wW22") },
        { ui->buttonE, QStringLiteral("eE33") }, { ui->buttonR, QStringLiteral("rR44") },
        { ui->buttonT, QStringLiteral("tT55") }, { ui->buttonY, QStringLiteral("yY66") },
        { ui->buttonU, QStringLiteral("uU77") }, { ui->buttonI, QStringLiteral("iI88") },
        { ui->buttonO, QStringLiteral("oO99") }, { ui->buttonP, QStringLiteral("pP00") },
        { ui->buttonA, QStringLiteral("aA~%") }, { ui->buttonS, QStringLiteral("sS/$") },
        { ui->buttonD, QStringLiteral("dD:^") }, { ui->buttonF, QStringLiteral("fF;&") },
        { ui->buttonG, QStringLiteral("gG(*") }, { ui->buttonH, QStringLiteral("hH)<") },
        { ui->buttonJ, QStringLiteral("jJ@>") }, { ui->buttonK, QStringLiteral("kK\"+") },
        { ui->buttonL, QStringLiteral("lL'=") }, { ui->buttonZ, QStringLiteral("zZ-{") },
        { ui->buttonX, QStringLiteral("xX_}") }, { ui->buttonC, QStringLiteral("cC#[") },
        { ui->buttonV, QStringLiteral("vV?]") }, { ui->buttonB, QStringLiteral("bB!|") },
        { ui->buttonN, QStringLiteral("nN,,") }, { ui->buttonM, QStringLiteral("mM..") },
    };
    for (auto it = keyMap.cbegin(); it != keyMap.cend(); ++it) {
        const QString glyphs = it.value();
        connect(it.key(), &QPushButton::clicked, this, [this, glyphs] {
            if (glyphIndex >= 0 && glyphIndex < glyphs.size())
                insertText(QString(glyphs.at(glyphIndex)));
        });
    }

    glyphIndex = 0;
    refreshKeys();

    connect(ui->buttonDel, &QPushButton::clicked, this, &KeypadDlg::backspace);
    connect(ui->buttonSpace, &QPushButton::clicked, this, [this] { insertText(QStringLiteral(" ")); });
    connect(ui->buttonCloseKeypad, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->buttonEnter, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->buttonNumber, &QPushButton::clicked, this, &KeypadDlg::toggleSymbols);
    connect(ui->buttonShift, &QPushButton::clicked, this, &KeypadDlg::toggleShift);
}

KeypadDlg::~KeypadDlg()
{
    delete ui;
}

QString KeypadDlg::targetText() const
{
    if (lineEdit)
        return lineEdit->text();
    return target ? target->property("text").toString() : QString();
}

void KeypadDlg::setTargetText(const QString &text)
{
    if (lineEdit)
        lineEdit->setText(text);
    else if (target)
        target->setProperty("text", text);
}

void KeypadDlg::insertText(const QString &s)
{
    // Always at the end, wherever the cursor stands.
    setTargetText(targetText() + s);
}

void KeypadDlg::backspace()
{
    QString text = targetText();
    if (!text.isEmpty())
        text.chop(1);
    setTargetText(text);
}

void KeypadDlg::refreshKeys()
{
    for (auto it = keyMap.cbegin(); it != keyMap.cend(); ++it) {
        if (glyphIndex >= 0 && glyphIndex < it.value().size())
            it.key()->setText(keyLabel(it.value().at(glyphIndex)));
    }
    ui->buttonNumber->setText(glyphIndex == 0 || glyphIndex == 1 ? QStringLiteral(".?123")
                                                                 : QStringLiteral("abc"));
}

void KeypadDlg::toggleShift()
{
    if (glyphIndex >= 0 && glyphIndex < layerCount)
        glyphIndex = afterShift[glyphIndex];
    refreshKeys();
}

void KeypadDlg::toggleSymbols()
{
    if (glyphIndex >= 0 && glyphIndex < layerCount)
        glyphIndex = afterSymbols[glyphIndex];
    refreshKeys();
}
