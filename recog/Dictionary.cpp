#include "Dictionary.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef KV_WORDS_TRIE
#include <marisa.h>
#endif

#include "EncFun.h"
#include "RecogData.h"
#include "Utf8.h"

#ifndef KV_WORDS_FROM_BIN
#define KV_WORDS_FROM_BIN "../share/kvadrelot/russian-words.marisa"
#endif
#ifndef KV_WORDS_IN_BUILD_TREE
#define KV_WORDS_IN_BUILD_TREE "../share/kvadrelot/russian-words.marisa"
#endif

namespace kvrecog {

namespace {

constexpr const char* kWordsEnv = "KVADRELOT_WORDS";
// Where the build tree keeps the file, seen from a program's directory in it.
constexpr const char* kWordsInBuildTree = KV_WORDS_IN_BUILD_TREE;

bool IsUpper1251(std::uint8_t b) { return (b >= 0xC0 && b <= 0xDF) || b == 0xA8; }

std::uint8_t Lower1251(std::uint8_t b) {
  if (b >= 0xC0 && b <= 0xDF) return static_cast<std::uint8_t>(b + 0x20);
  if (b == 0xA8) return 0xB8;
  return b;
}

// Capitals throughout, a capital then small letters, or small letters only.
bool NormallyCased(std::string_view w) {
  bool restUpper = true, restLower = true;
  for (std::size_t i = 1; i < w.size(); ++i) {
    const bool u = IsUpper1251(static_cast<std::uint8_t>(w[i]));
    restUpper = restUpper && u;
    restLower = restLower && !u;
  }
  return restLower || (restUpper && IsUpper1251(static_cast<std::uint8_t>(w[0])));
}

#ifdef _WIN32
// Paths are UTF-8 inside the program; Windows takes them in UTF-16.
std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const wchar_t* wide, int size) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

bool Readable(const std::string& path) {
  const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::optional<std::string> EnvWordsPath() {
  const wchar_t* env = _wgetenv(L"KVADRELOT_WORDS");
  if (env == nullptr) return std::nullopt;
  return Utf8(env, static_cast<int>(std::wcslen(env)));
}

std::string ExecutablePath() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return {};
  std::string utf8 = Utf8(path.data(), static_cast<int>(n));
  for (char& ch : utf8) {
    if (ch == '\\') ch = '/';
  }
  return utf8;
}
#else
bool Readable(const std::string& path) { return std::ifstream(path).good(); }

std::optional<std::string> EnvWordsPath() {
  const char* env = std::getenv(kWordsEnv);
  if (env == nullptr) return std::nullopt;
  return env;
}

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}
#endif

std::string ExecutableDir() {
  const std::string path = ExecutablePath();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A file mapped for reading for the life of the object.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool Open(const std::string& path) {
#ifdef _WIN32
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    HANDLE mapping = nullptr;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
      mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    }
    CloseHandle(file);
    if (mapping == nullptr) return false;
    // The view keeps the mapping alive.
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (view == nullptr) return false;
    data_ = static_cast<const char*>(view);
    size_ = static_cast<std::size_t>(size.QuadPart);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    void* view = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (view == MAP_FAILED) return false;
    data_ = static_cast<const char*>(view);
    size_ = static_cast<std::size_t>(st.st_size);
#endif
    return true;
  }

  void Close() {
    if (data_ == nullptr) return;
#ifdef _WIN32
    UnmapViewOfFile(data_);
#else
    ::munmap(const_cast<char*>(data_), size_);
#endif
    data_ = nullptr;
    size_ = 0;
  }

  std::string_view View() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// The first line of a sorted word list (see recog/data/build_words.sh).
constexpr std::string_view kSortedHeader = "kvadrelot-words-sorted 1\n";

// Whether `word` is a line of `lines`: lines ended by '\n', in byte order.
bool SortedHas(std::string_view lines, std::string_view word) {
  std::size_t lo = 0, hi = lines.size();  // both at the start of a line
  while (lo < hi) {
    std::size_t start = lo + (hi - lo) / 2;
    while (start > lo && lines[start - 1] != '\n') --start;
    std::size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) end = lines.size();
    // char_traits<char> compares bytes as unsigned, as `LC_ALL=C sort` does.
    const int order = lines.substr(start, end - start).compare(word);
    if (order == 0) return true;
    if (order < 0) {
      lo = end + 1;
    } else {
      hi = start;
    }
  }
  return false;
}

}  // namespace

std::string DefaultWordsPath() {
  if (std::optional<std::string> env = EnvWordsPath()) return *env;
  const std::string dir = ExecutableDir();
  if (dir.empty()) return {};
  auto beside = [&dir](const char* relative) {
    // Through char8_t: a path of char on Windows would be read in the
    // locale's code page.
    const std::u8string u8dir(reinterpret_cast<const char8_t*>(dir.data()), dir.size());
    const std::u8string normal = (std::filesystem::path(u8dir) / relative).lexically_normal().generic_u8string();
    return std::string(reinterpret_cast<const char*>(normal.data()), normal.size());
  };
  const std::string installed = beside(KV_WORDS_FROM_BIN);
  if (Readable(installed)) return installed;
  const std::string built = beside(kWordsInBuildTree);
  if (Readable(built)) return built;
  return installed;
}

// The word forms: a marisa trie, or a sorted list searched by halves.
struct Dictionary::Trie {
  MappedFile file;
  std::string_view sorted;  // the list's lines, when the file is one
#ifdef KV_WORDS_TRIE
  marisa::Trie trie;
#endif
};

Dictionary::Dictionary(const std::string& path) {
  if (path.empty()) {
    fallbackReason_ = "no word-form file given";
  } else if (!Readable(path)) {
    fallbackReason_ = "no file " + path;
  } else {
    auto trie = std::make_unique<Trie>();
#ifdef KV_WORDS_TRIE
    // The trie first: it is what this build makes, and the sorted list is
    // mapped only when marisa refuses the file.
    try {
      trie->trie.mmap(path.c_str());
      trie_ = std::move(trie);
      description_ = "word forms " + path;
      return;
    } catch (const marisa::Exception&) {
    }
#endif
    if (trie->file.Open(path)) {
      const std::string_view view = trie->file.View();
      if (view.starts_with(kSortedHeader) && view.ends_with('\n')) {
        trie->sorted = view.substr(kSortedHeader.size());
        trie_ = std::move(trie);
        description_ = "word forms " + path;
        return;
      }
    }
    fallbackReason_ = "not a word-form file: " + path;
  }
  // The fallback list is UTF-8; keep it in Windows-1251 like the candidates.
  std::string_view words = data::kFallbackWords;
  std::vector<char32_t> cps;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    cps.clear();
    std::string w;
    if (end > start && DecodeUtf8(words.substr(start, end - start), cps) && EncodeCodePage(cps, 'A', w) == 0) {
      fallback_.insert(std::move(w));
    }
    start = end + 1;
  }
  description_ = "built-in word list (" + std::to_string(fallback_.size()) + " words)";
}

Dictionary::~Dictionary() = default;

bool Dictionary::Has(std::string_view word) const {
  if (!trie_->sorted.empty()) return SortedHas(trie_->sorted, word);
#ifdef KV_WORDS_TRIE
  marisa::Agent agent;
  agent.set_query(word.data(), word.size());
  return trie_->trie.lookup(agent);
#else
  return false;
#endif
}

bool Dictionary::Knows(std::string_view word) const {
  if (word.empty()) return false;
  if (!trie_) {
    if (!NormallyCased(word)) return false;
    std::string lower(word);
    for (char& ch : lower) ch = static_cast<char>(Lower1251(static_cast<std::uint8_t>(ch)));
    return fallback_.count(lower) != 0;
  }
  bool upper = false, restUpper = true, restLower = true;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const bool u = IsUpper1251(static_cast<std::uint8_t>(word[i]));
    upper = upper || u;
    if (i > 0) {
      restUpper = restUpper && u;
      restLower = restLower && !u;
    }
  }
  if (Has(word)) return true;
  if (!upper) return false;
  const bool firstUpper = IsUpper1251(static_cast<std::uint8_t>(word[0]));
  // A capital first letter, or capitals throughout, may stand for small
  // letters; capitals throughout also for a capital and small letters. The
  // file holds the capital form of words that mix cases ("АВТОВАЗ").
  if (!firstUpper || !(restLower || restUpper)) return false;
  std::string w(word);
  for (std::size_t i = 1; i < w.size(); ++i) w[i] = static_cast<char>(Lower1251(static_cast<std::uint8_t>(w[i])));
  if (restUpper && w.size() > 1 && Has(w)) return true;
  w[0] = static_cast<char>(Lower1251(static_cast<std::uint8_t>(w[0])));
  return Has(w);
}

}  // namespace kvrecog
