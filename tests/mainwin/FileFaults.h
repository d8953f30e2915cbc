// Faults of the disk and of access for the window tests: a disk that fills
// part-way through a write, and a process that may not read what its
// permissions forbid even when it runs as root.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>

// Makes writes of more than `room` bytes into `folder` fail part-way for as
// long as it lives: the folder becomes a small tmpfs where this process may
// mount one (ENOSPC); else the process's file size limit is lowered (EFBIG
// instead of SIGXFSZ), which fails the same writes anywhere.
class TFullDisk {
 public:
  TFullDisk(const QString& folder, std::size_t room) : folder_(folder) {
    const QByteArray options = "size=" + QByteArray::number(static_cast<qulonglong>(room));
    mounted_ = ::mount("kvfull", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    if (!mounted_) {
      ::signal(SIGXFSZ, SIG_IGN);
      ::getrlimit(RLIMIT_FSIZE, &old_);
      const rlimit limit{static_cast<rlim_t>(room), old_.rlim_max};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
  }
  ~TFullDisk() {
    if (mounted_) {
      for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden)) QFile::remove(folder_ + u'/' + name);
      ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    } else {
      ::setrlimit(RLIMIT_FSIZE, &old_);
    }
  }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

  // A tmpfs (the write fails with "no space"), not the size limit.
  bool Mounted() const { return mounted_; }

 private:
  QString folder_;
  bool mounted_ = false;
  rlimit old_{};
};

// For as long as it lives, this thread's file accesses are checked as an
// ordinary user's: root's file-system capabilities are set aside with its
// file-system user id (and come back with it).
class TPermissionsApply {
 public:
  TPermissionsApply() : root_(::geteuid() == 0) {
    if (root_) ::setfsuid(65534);
  }
  ~TPermissionsApply() {
    if (root_) ::setfsuid(0);
  }
  TPermissionsApply(const TPermissionsApply&) = delete;
  TPermissionsApply& operator=(const TPermissionsApply&) = delete;

 private:
  bool root_;
};
