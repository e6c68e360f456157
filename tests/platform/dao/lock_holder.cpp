// Usage: tvn_dao_lock_holder <database> <hold-exclusive|hold-shared|try-shared|try-exclusive>
// hold-*: opens the database, prints "ready" and keeps it open until a line
// arrives on stdin. try-*: prints "ok" or "error <number> <description>".

#include "platform/dao/Dao.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    const bool exclusive = mode.find("exclusive") != std::string::npos;
    try {
        auto db = tvn::dao::DBEngine::defaultWorkspace().OpenDatabase(path, exclusive);
        if (mode.rfind("hold", 0) == 0) {
            std::cout << "ready" << std::endl;
            std::string line;
            std::getline(std::cin, line);
        } else {
            std::cout << "ok" << std::endl;
        }
    } catch (const tvn::dao::Error& e) {
        std::cout << "error " << e.number() << ' ' << e.description().toStdString() << std::endl;
    }
    return 0;
}
