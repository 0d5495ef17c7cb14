// The date box's calendar names its months and days, and starts its weeks, as
// the module's format settings say, not as the process locale does (a C
// desktop would show English names beside Portuguese dates).
#include "forms/dateedit.h"
#include "platform/format.h"

#include <QCalendarWidget>
#include <gtest/gtest.h>

namespace {

TEST(DateEditCalendar, NamesFollowTheFormatSettings)
{
    const platform::FormatSettings saved = platform::formatSettings();
    const struct {
        QLocale locale;
        const char *december, *monday;
        Qt::DayOfWeek firstDay;
    } cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "dezembro", "segunda-feira", Qt::Sunday},
        {QLocale(QLocale::Spanish, QLocale::Spain), "diciembre", "lunes", Qt::Monday},
        {QLocale(QLocale::English, QLocale::UnitedStates), "December", "Monday", Qt::Sunday},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        platform::setFormatSettings(platform::FormatSettings::fromLocale(c.locale));
        forms::TDateEdit box;
        box.SetDate(platform::EncodeDate(2026, 12, 17));
        box.DropDown();
        const QLocale shown = box.calendar()->locale();
        EXPECT_EQ(shown.monthName(12).toStdString(), c.december);
        EXPECT_EQ(shown.dayName(1).toStdString(), c.monday);
        EXPECT_EQ(shown.firstDayOfWeek(), c.firstDay);
        EXPECT_EQ(box.calendar()->selectedDate(), QDate(2026, 12, 17));
        box.calendar()->hide();
    }
    platform::setFormatSettings(saved);
}

} // namespace
