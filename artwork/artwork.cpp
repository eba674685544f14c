#include "artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <array>

// The resources live in a static library: nothing would pull their object file into the program
// unless something names it.
static void initArtworkResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(artwork);
        return true;
    }();
    Q_UNUSED(done);
}

namespace qvpvr::artwork {

namespace {

constexpr int EntryCount = 6;
constexpr int SchedulerEntryCount = 8;

// File names of the entries, top to bottom, as make_artwork.py writes them.
constexpr std::array<const char *, SchedulerEntryCount> SchedulerEntries{
    "new", "change", "delete", "refresh", "library", "quit", "guide", "week"};
constexpr std::array<const char *, EntryCount> LibraryEntries{
    "new-folder", "move", "delete", "rename", "scheduler", "quit"};
constexpr std::array<const char *, EntryCount> MediaEntries{
    "play", "pause", "stop", "mute", "fullscreen", "library"};

struct ListEntry
{
    int designIndex;
    const char *name;
};
constexpr std::array<ListEntry, 5> ListEntries{{{OwnRecordingIcon, "own-recording"},
                                                {OtherRecordingIcon, "other-recording"},
                                                {ReminderIcon, "reminder"},
                                                {VideoFileIcon, "video-file"},
                                                {FileIcon, "file"}}};

constexpr std::array<const char *, 5> ChromeNames{"close", "minimize", "options", "logo",
                                                  "title-band"};

const QString Root = QStringLiteral(":/artwork/");
const QString BackgroundPath = Root + QStringLiteral("list/background.svg");

int entryIndex(int entry, int count = EntryCount)
{
    Q_ASSERT_X(entry >= 1 && entry <= count, "artwork", "menu entry out of range");
    return qBound(1, entry, count) - 1;
}

int entryCount(Mode mode)
{
    return mode == Mode::Scheduler ? SchedulerEntryCount : EntryCount;
}

QString menuPath(Mode mode, int altMenu, int entry, bool highlighted)
{
    const int index = entryIndex(entry, entryCount(mode));
    const char *name = mode == Mode::Scheduler ? SchedulerEntries[size_t(index)] : LibraryEntries[size_t(index)];
    return Root
           + QStringLiteral("menu/%1-%2-%3%4.svg")
                 .arg(mode == Mode::Scheduler ? QStringLiteral("scheduler") : QStringLiteral("library"))
                 .arg(altMenu == 1 ? 1 : 0)
                 .arg(QLatin1String(name),
                      highlighted ? QStringLiteral("-hi") : QString());
}

QString mediaPath(int entry, bool highlighted)
{
    return Root
           + QStringLiteral("media/%1%2.svg")
                 .arg(QLatin1String(MediaEntries[entryIndex(entry)]),
                      highlighted ? QStringLiteral("-hi") : QString());
}

QString listPath(const ListEntry &e)
{
    return Root + QStringLiteral("list/%1.svg").arg(QLatin1String(e.name));
}

QString sortPath(bool descending)
{
    return Root + (descending ? QStringLiteral("sort/descending.svg") : QStringLiteral("sort/ascending.svg"));
}

QString chromePath(Chrome which)
{
    return Root + QStringLiteral("chrome/%1.svg").arg(QLatin1String(ChromeNames[size_t(which)]));
}

QIcon load(const QString &path)
{
    initArtworkResources();
    return QIcon(path);
}

} // namespace

QIcon menuIcon(Mode mode, int altMenu, int entry, bool highlighted)
{
    return load(menuPath(mode, altMenu, entry, highlighted));
}

QIcon mediaIcon(int entry, bool highlighted)
{
    return load(mediaPath(entry, highlighted));
}

QIcon listIcon(int designIndex)
{
    for (const ListEntry &e : ListEntries) {
        if (e.designIndex == designIndex)
            return load(listPath(e));
    }
    Q_ASSERT_X(false, "artwork", "unknown list icon");
    return load(listPath(ListEntries.back()));
}

QIcon sortIcon(bool descending)
{
    return load(sortPath(descending));
}

QIcon chromeIcon(Chrome which)
{
    return load(chromePath(which));
}

QPixmap listBackground()
{
    initArtworkResources();
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QSvgRenderer renderer(BackgroundPath);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

QStringList allResourcePaths()
{
    QStringList paths;
    for (Mode mode : {Mode::Scheduler, Mode::Library}) {
        for (int altMenu : {0, 1}) {
            for (int entry = 1; entry <= entryCount(mode); ++entry) {
                for (bool highlighted : {false, true})
                    paths << menuPath(mode, altMenu, entry, highlighted);
            }
        }
    }
    for (int entry = 1; entry <= EntryCount; ++entry) {
        for (bool highlighted : {false, true})
            paths << mediaPath(entry, highlighted);
    }
    for (const ListEntry &e : ListEntries)
        paths << listPath(e);
    paths << BackgroundPath << sortPath(true) << sortPath(false);
    for (Chrome which : {Chrome::Close, Chrome::Minimize, Chrome::Options, Chrome::Logo, Chrome::TitleBand})
        paths << chromePath(which);
    return paths;
}

} // namespace qvpvr::artwork
