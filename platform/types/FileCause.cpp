#include "platform/types/FileCause.h"

#include <cerrno>

namespace tvn {

QString fileErrorText(int error, FileUse use, const QString& systemText)
{
    const bool reading = use == FileUse::Reading;
    switch (error) {
    case 0:
        return systemText;
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空き容量が不足しています。");
    case EROFS:
        return QStringLiteral("読み取り専用の場所です。");
    case EACCES:
    case EPERM:
        return reading ? QStringLiteral("このファイルを読み取る権限がありません。")
                       : QStringLiteral("この場所に書き込む権限がありません。");
    case ENOENT:
        return reading ? QStringLiteral("指定されたファイルが見つかりません。")
                       : QStringLiteral("指定されたフォルダーが見つかりません。");
    case ENOTDIR:
        return QStringLiteral("パスの途中にフォルダーではなくファイルがあります。");
    case EISDIR:
        return QStringLiteral("ファイルではなく、フォルダーが指定されています。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名またはパスが長すぎます。");
    case EFBIG:
        // A write past the limit the program was started under (ulimit -f),
        // not a fault of the disk or of the file.
        return QStringLiteral("このセッション（システム）のファイルサイズの上限（ulimit）のため、"
                              "書き込めませんでした。ディスクやファイルが壊れているのではありません。"
                              "上限を引き上げてから、もう一度実行してください。");
    default:
        // The system's own text would come in the process's language.
        return QStringLiteral("ファイルの読み書きでシステムのエラーが発生しました。（エラー番号 %1）")
            .arg(error);
    }
}

} // namespace tvn
