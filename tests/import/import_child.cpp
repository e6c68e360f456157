// Usage: tvn_import_child <database> <source> <mode>
//
// A second program for the import's kill and concurrency tests. The source
// is an earlier version's database in the tests' own form.
//   whole:   takes every patient of the source over (a whole import) again
//            and again, printing "w" for each change of the result list,
//            until it is killed.
//   masters: takes the offices, insurers and public-expense kinds over
//            again and again, printing "w" likewise.
//   hold:    begins a transaction, adds an insurer "990000", prints "ready"
//            and commits when a line arrives on stdin ("committed").

#include "import/MasterImport.h"
#include "import/PatientImport.h"
#include "platform/dao/Dao.h"

#include <QCoreApplication>
#include <iostream>
#include <string>

namespace {

using namespace tvn;

struct PrintingList : import::ImportList {
    void setState(const QString&) override { }
    void setProgress(const QString&) override { }
    int addRow(const QStringList&) override
    {
        std::cout << "w" << std::endl;
        return rows++;
    }
    void setText(int, int, const QString&) override { std::cout << "w" << std::endl; }
    void showRow(int) override { }
    void redraw() override { }
    int rows = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString dbPath = QString::fromLocal8Bit(argv[1]);
    const QString sourcePath = QString::fromLocal8Bit(argv[2]);
    const std::string mode = argv[3];
    try {
        dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        if (mode == "hold") {
            dao::Transaction tx(*db);
            db->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('990000', 'other')"));
            std::cout << "ready" << std::endl;
            std::string line;
            std::getline(std::cin, line);
            tx.commit();
            std::cout << "committed" << std::endl;
            return 0;
        }
        auto source = import::OpenSqliteOldDatabase(sourcePath);
        QList<import::clsImportPatInfo> patients;
        for (const import::PatientEntry& p : import::LoadSourcePatients(*source))
            patients << import::clsImportPatInfo { p.patId, -1, true };
        for (;;) {
            PrintingList list;
            if (mode == "whole") {
                if (import::ImportPatients(*source, *db, true, patients, list).kind
                    != import::RunEnd::Kind::Completed)
                    return 1;
            } else {
                import::ImportPvdMaster(*source, *db, list);
                import::ImportInsrMaster(*source, *db, list);
                import::ImportPubExpMaster(*source, *db, list);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
