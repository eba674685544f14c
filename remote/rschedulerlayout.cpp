// The remote scheduler's controls and look: a dialog of 9000 x 6300 twips in the colours of the
// schedule dialogs. The domain and the PCs of the network on the left, the chosen PC and the
// account on the right, that PC's recordings below, the buttons at the foot; the carriers of the
// handed-over recording lie below the visible part.
#include "named.h"
#include "rscheduler.h"

#include "fittedcolumns.h"
#include "liststripes.h"
#include "scheduledlist.h"
#include "twips.h"
#include "xpbutton.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>

using namespace qvpvr;

namespace {

const QColor kSkin(0x10, 0x1c, 0x3c);

xpButton *button(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *b = new xpButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCaption(caption);
    b->setAccessibleName(b->plainCaption());
    b->setGeometry(geometry);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QWidget *buddy, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    l->setGeometry(geometry);
    return l;
}

QTreeWidget *listView(QWidget *parent, const char *name, const QString &accessible, const QStringList &columns)
{
    auto *list = named(new QTreeWidget(parent), name, accessible);
    list->setHeaderLabels(columns);
    stripeList(list);
    return list;
}

// The delete picture: a waste bin, drawn so that it needs no picture file.
QIcon deleteIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.5));
    p.setBrush(QColor(0xd8, 0x3a, 0x2e));
    p.drawRoundedRect(QRectF(11, 14, 26, 29), 3, 3); // the bin
    p.drawRect(QRectF(7, 9, 34, 5));                 // its lid
    p.drawRect(QRectF(19, 4, 10, 5));                // the handle
    p.setPen(QPen(Qt::white, 2.5));
    for (qreal x : {18.0, 24.0, 30.0})
        p.drawLine(QPointF(x, 19), QPointF(x, 38));
    return QIcon(pixmap);
}

} // namespace

void RScheduler::buildControls()
{
    setObjectName(QStringLiteral("RScheduler"));
    setWindowTitle(QStringLiteral("RE Rurora Rodivivir"));
    setAccessibleName(windowTitle());
    setFixedSize(twips(9000), twips(6300));
    QPalette skin = palette();
    skin.setColor(QPalette::Window, kSkin);
    skin.setColor(QPalette::WindowText, Qt::white);
    skin.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x86, 0xa6));
    setPalette(skin);
    setAutoFillBackground(true);

    const int h = 330; // box height
    // Left: the domain and its PCs.
    txtdomain = named(new QLineEdit(this), "txtdomain", QStringLiteral("Domain Name:"));
    txtdomain->setGeometry(twipsRect(1620, 180, 2640, h));
    label(this, "Label3", QStringLiteral("&Domain Name:"), txtdomain, twipsRect(180, 180, 1440, h));
    auto *hint =
        label(this, "Label7", QStringLiteral("leave blank for local domain"), nullptr, twipsRect(1620, 510, 2640, 270));
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    xpButton2 = button(this, "xpButton2", QStringLiteral("&List PCs in Domain"), twipsRect(180, 840, 4080, 420));

    auto *serversFrame = new QGroupBox(QStringLiteral("Remote PC in Your Domain"), this);
    serversFrame->setObjectName(QStringLiteral("Frame1"));
    serversFrame->setGeometry(twipsRect(180, 1350, 4080, 1770));
    lvServers = listView(serversFrame, "lvServers", QStringLiteral("Remote PC in Your Domain"),
                         {QStringLiteral("PC in Network"), QStringLiteral("O.S. Version")});
    lvServers->setGeometry(twipsRect(120, 270, 3840, 1380));
    fitColumns(lvServers);

    // Right: the chosen PC and the account the recording runs as there.
    const int right = 4500, field = 6240, wide = 2580;
    txtpcname = named(new QLineEdit(this), "txtpcname", QStringLiteral("Remote PC Name"));
    txtpcname->setGeometry(twipsRect(field, 180, wide, h));
    label(this, "Label1", QStringLiteral("Remote PC Name"), txtpcname, twipsRect(right, 180, 1740, h));
    xpButton4 = button(this, "xpButton4", QStringLiteral("&Refresh List"), twipsRect(field, 600, wide, 420));
    txtuser = named(new QLineEdit(this), "txtuser", QStringLiteral("User name"));
    txtuser->setGeometry(twipsRect(field, 1380, wide, h));
    label(this, "Label2", QStringLiteral("User name"), txtuser, twipsRect(right, 1380, 1740, h));
    txtpassword = named(new QLineEdit(this), "txtpassword", QStringLiteral("Password"));
    txtpassword->setEchoMode(QLineEdit::Password);
    txtpassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    txtpassword->setGeometry(twipsRect(field, 1800, wide, h));
    label(this, "Label4", QStringLiteral("Password"), txtpassword, twipsRect(right, 1800, 1740, h));

    // Below: the chosen PC's recordings, with the picture that deletes the selected one.
    auto *tasksFrame = new QGroupBox(QStringLiteral("PVR Scheduled Video Programing"), this);
    tasksFrame->setObjectName(QStringLiteral("Frame2"));
    tasksFrame->setGeometry(twipsRect(180, 3240, 8100, 2340));
    ListTasks = recording::scheduledListView(tasksFrame, "ListTasks", QStringLiteral("PVR Scheduled Video Programing"));
    ListTasks->setGeometry(twipsRect(120, 270, 7860, 1950));
    fitColumns(ListTasks);
    Image1 = named(new QToolButton(this), "Image1", QStringLiteral("Delete selected recording schedule"));
    Image1->setIcon(deleteIcon());
    Image1->setIconSize(QSize(twips(480), twips(480)));
    Image1->setAutoRaise(true);
    Image1->setToolTip(Image1->accessibleName());
    Image1->setGeometry(twipsRect(8340, 3360, 540, 540));

    xpButton1 = button(this, "xpButton1", QStringLiteral("&Schedule"), twipsRect(180, 5700, 5400, 420));
    xpButton3 = button(this, "xpButton3", QStringLiteral("E&xit"), twipsRect(6840, 5700, 1980, 420));

    // The carriers: outside the form, and never reached by Tab.
    titlename = named(new QLineEdit(this), "titlename", QStringLiteral("Title"));
    channel = named(new QLineEdit(this), "channel", QStringLiteral("Channel"));
    const auto picker = [this](const char *name, const QString &accessible) {
        return named(new QDateTimeEdit(this), name, accessible);
    };
    DTPicker1 = picker("DTPicker1", QStringLiteral("Start Date"));
    DTPicker2 = picker("DTPicker2", QStringLiteral("End Date"));
    DTPicker3 = picker("DTPicker3", QStringLiteral("Start Time"));
    DTPicker4 = picker("DTPicker4", QStringLiteral("End Time"));
    int x = 0;
    for (QWidget *carrier :
         std::initializer_list<QWidget *>{titlename, channel, DTPicker1, DTPicker2, DTPicker3, DTPicker4}) {
        carrier->setFocusPolicy(Qt::NoFocus);
        carrier->setGeometry(twipsRect(x, 6600, 1500, h));
        x += 1500;
    }
    for (const auto &[text, buddy, left] :
         {std::tuple{"Start Date", DTPicker1, 0}, std::tuple{"End Date", DTPicker2, 1500},
          std::tuple{"Start Time", DTPicker3, 3000}, std::tuple{"End Time", DTPicker4, 4500}})
        label(this, "", QString::fromLatin1(text), buddy, twipsRect(left, 7000, 1500, h));

    const QList<QWidget *> order = {txtdomain,   xpButton2, lvServers, txtpcname, xpButton4, txtuser,
                                    txtpassword, ListTasks, Image1,    xpButton1, xpButton3};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    txtdomain->setFocus();
}
