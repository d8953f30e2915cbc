/*
 * Turns a failed file operation into a Russian phrase. The device offers only a broad error kind
 * and a text, so the errno is recovered by looking for the system's own wording of each known code
 * in that text. If none is found, the kind is named and the system text is added to it.
 */
#include "FileErrors.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <array>
#include <cerrno>
#include <utility>

// Qt's text for an errno value (strerror in the C library's language).
Q_CORE_EXPORT QString qt_error_string(int errorCode);

namespace {

struct TErrnoPhrase {
  int Code;
  const char* Text;
};

// Serves both directions: lookup by code, and recognising a code by its system text. A code added
// here is picked up by both functions, and the array size follows from the entries. The phrases
// are UTF-8 and must be decoded as such.
constexpr std::array kPhrases{
    TErrnoPhrase{ENOENT, "нет такого файла или папки"},
    TErrnoPhrase{EACCES, "нет доступа"},
    TErrnoPhrase{EPERM, "действие не разрешено"},
    TErrnoPhrase{EISDIR, "это папка, а не файл"},
    TErrnoPhrase{ENOTDIR, "часть пути не является папкой"},
    TErrnoPhrase{ENOSPC, "на диске не осталось места"},
    TErrnoPhrase{EDQUOT, "превышена дисковая квота"},
    TErrnoPhrase{EROFS, "файловая система доступна только для чтения"},
    TErrnoPhrase{EEXIST, "файл уже существует"},
    TErrnoPhrase{ENAMETOOLONG, "слишком длинное имя файла"},
    TErrnoPhrase{ELOOP, "слишком много символических ссылок в пути"},
    TErrnoPhrase{EMFILE, "открыто слишком много файлов"},
    TErrnoPhrase{ENFILE, "в системе открыто слишком много файлов"},
    TErrnoPhrase{EFBIG, "файл слишком велик"},
    TErrnoPhrase{EIO, "ошибка ввода-вывода"},
    TErrnoPhrase{EBUSY, "файл занят"},
    TErrnoPhrase{ETXTBSY, "файл занят"},
    TErrnoPhrase{ENXIO, "нет такого устройства"},
    TErrnoPhrase{ENODEV, "нет такого устройства"},
    TErrnoPhrase{EINVAL, "недопустимое имя или действие"},
    TErrnoPhrase{ENOMEM, "не хватает памяти"},
};

// The kind of failure, for a reason without a phrase of its own.
QString KindText(QFileDevice::FileError error) {
  // Without a default label, compilers can warn when an enumerator is not handled. Kinds that say
  // nothing specific break out to the general phrase at the end.
  switch (error) {
    case QFileDevice::ReadError:
      return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
      return QStringLiteral("ошибка записи");
    case QFileDevice::OpenError:
      return QStringLiteral("файл не открывается");
    case QFileDevice::PermissionsError:
      return QStringLiteral("нет доступа");
    case QFileDevice::ResourceError:
      return QStringLiteral("не хватает места или других ресурсов системы");
    case QFileDevice::RenameError:
      return QStringLiteral("файл не удалось переименовать");
    case QFileDevice::RemoveError:
      return QStringLiteral("файл не удалось удалить");
    case QFileDevice::CopyError:
      return QStringLiteral("файл не удалось скопировать");
    case QFileDevice::ResizeError:
      return QStringLiteral("не удалось изменить размер файла");
    case QFileDevice::PositionError:
      return QStringLiteral("ошибка позиционирования в файле");
    case QFileDevice::TimeOutError:
      return QStringLiteral("время ожидания истекло");
    case QFileDevice::AbortError:
      return QStringLiteral("операция прервана");
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::NoError:
      break;
  }
  return QStringLiteral("ошибка файла");
}

}  // namespace

QString ErrnoText(int code) {
  for (const TErrnoPhrase& phrase : kPhrases)
    if (phrase.Code == code) return QString::fromUtf8(phrase.Text);
  return {};
}

QString FileErrorText(const QFileDevice& file) {
  // Has to come first, because errorString() can return a generic text even when nothing failed.
  if (file.error() == QFileDevice::NoError) return {};
  const QString system = file.errorString();
  // Qt's own reason when a folder is opened as a file (in English or in its
  // translation).
  const char* const folder = "file to open is a directory";
  // This text is Qt's own and not an errno message, so it is compared whole, both as written and
  // as translated by the installed translators.
  if (system == QLatin1String(folder) || system == QCoreApplication::translate("QIODevice", folder))
    return ErrnoText(EISDIR);
  // Qt builds the reason from strerror; the same text tells which errno it was.
  for (const TErrnoPhrase& phrase : kPhrases) {
    const QString words = qt_error_string(phrase.Code);
    // An empty text is contained in every string and would match any error, hence the first check.
    // Searching inside the text allows for other words around the reason.
    if (!words.isEmpty() && system.contains(words, Qt::CaseInsensitive)) return QString::fromUtf8(phrase.Text);
  }
  if (system.isEmpty()) return KindText(file.error());
  // For example, a WriteError with the unrecognised text "X" gives "ошибка записи (X)", so the
  // system's detail is not lost.
  return KindText(file.error()) + QStringLiteral(" (") + system + QLatin1Char(')');
}
