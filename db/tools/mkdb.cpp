// Writes the database files a new installation receives, from the schema the
// program ships:
//   tvn_mkdb --template <path>         the template empty.tvn (replaced)
//   tvn_mkdb --data-if-missing <path>  data.tvn, only when none exists yet
//   tvn_mkdb --holidays <path>         the holiday file nholiday.dat (replaced)
#include "db/Schema.h"
#include "db/ShippedHolidays.h"
#include "platform/win/FileOps.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tvn_mkdb --template|--data-if-missing|--holidays <path>\n");
        return 2;
    }
    const QString path = args[2];
    try {
        if (args[1] == QLatin1String("--template")) {
            const QString temp = path + QStringLiteral(".new");
            QFile::remove(temp);
            tvn::db::createTemplateDatabase(temp);
            // Nobody else uses the temporary file: its lock file can go.
            QFile::remove(temp + QStringLiteral(".lck"));
            if (!tvn::win::replaceFile(temp, path))
                throw std::runtime_error("cannot put the new template in place");
        } else if (args[1] == QLatin1String("--data-if-missing")) {
            if (!QFile::exists(path))
                tvn::db::createNewDatabase(path);
        } else if (args[1] == QLatin1String("--holidays")) {
            QString error;
            if (!tvn::win::writeFileAtomically(path,
                    tvn::db::holidayFileText(tvn::db::kHolidayFileFirstYear, tvn::db::kHolidayFileLastYear,
                        tvn::db::shippedHolidayRules()),
                    &error))
                throw std::runtime_error(error.toStdString());
        } else {
            std::fprintf(stderr, "unknown option\n");
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tvn_mkdb: %s\n", e.what());
        return 1;
    }
    return 0;
}
