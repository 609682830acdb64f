/*
 * Sends file-open events to an object that has the filter installed and watches both sides. Two
 * signal spies record what the filter announces, and the target counts the events that get past
 * it. The URL event goes first, so the file event after it can show that the stored URL stays.
 */
#include "app/shell/file_open_event_filter.h"

#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Records whether events reach the object after the filter.
class EventTarget : public QObject {
public:
    int fileOpenEvents = 0;
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::FileOpen) {
            ++fileOpenEvents;
            return true;
        }
        return QObject::event(event);
    }
};

TEST(FileOpenEventFilter, UrlsAreStoredAndAnnouncedFilesOnlyAnnouncedNothingConsumed)
{
    FileOpenEventFilter filter;
    EventTarget target;
    target.installEventFilter(&filter);
    QSignalSpy urls(&filter, &FileOpenEventFilter::urlOpened);
    QSignalSpy files(&filter, &FileOpenEventFilter::fileOpened);

    QFileOpenEvent urlEvent(QUrl(QStringLiteral("orrel://orrelis/view?jd=2451545.0")));
    QCoreApplication::sendEvent(&target, &urlEvent);
    EXPECT_EQ(filter.url(), QStringLiteral("orrel://orrelis/view?jd=2451545.0"));
    ASSERT_EQ(urls.count(), 1);
    EXPECT_EQ(urls.at(0).at(0).toString(), filter.url());
    EXPECT_EQ(files.count(), 0);
    // Qt delivers an event to the target only when its filter returns false, so this count shows
    // that the filter did not consume it.
    EXPECT_EQ(target.fileOpenEvents, 1);

    QFileOpenEvent fileEvent(QStringLiteral("/tmp/mission.json"));
    QCoreApplication::sendEvent(&target, &fileEvent);
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).toString(), QStringLiteral("/tmp/mission.json"));
    EXPECT_EQ(urls.count(), 1);
    // Opening a file leaves the URL of the earlier event in place.
    EXPECT_EQ(filter.url(), QStringLiteral("orrel://orrelis/view?jd=2451545.0"));
    EXPECT_EQ(target.fileOpenEvents, 2);

    // Other events pass untouched.
    QEvent other(QEvent::User);
    EXPECT_FALSE(filter.eventFilter(&target, &other));
    EXPECT_EQ(urls.count() + files.count(), 2);
}

} // namespace
