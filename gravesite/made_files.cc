#include "gravesite/made_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "area-image/area_image.h"
#include "common/console.h"
#include "common/diagnostic.h"
#include "common/texts.h"
#include "common/writer.h"
#include "gravesite/contents.h"
#include "make-picdata/make_picdata.h"
#include "peldra2/peldra2.h"
#include "talven/talven.h"
#include "tovriga/tovriga.h"
#include "web/image.h"

namespace gravesite {
namespace {

constexpr std::string_view kMadeMark = "made ";
constexpr std::string_view kListingFiles[] = {"picdata.txt", "orient.txt",
                                              "orientm.txt"};

[[noreturn]] void fail(const std::string& file, int error) {
  throw SiteError{file, common::describe_errno(error)};
}

std::string file_name(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The modification time of `path`, in nanoseconds; nothing when it cannot
// be looked at.
std::optional<std::int64_t> modified(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

// True when the file `name` of the data folder holds what gravesite last
// wrote there.
bool as_made(const Run& run, const std::string& path) {
  const auto made = run.old_made.find(file_name(path));
  if (made == run.old_made.end()) return false;
  const std::optional<std::string> bytes = read_file_if_there(path);
  return bytes && hash_of(*bytes) == made->second;
}

// A temporary name in `folder` for the file `name`, made empty, with the
// permissions a new file gets (mkstemp gives the owner's alone).
std::string temporary_file(const std::string& folder, std::string_view name) {
  std::string path = folder + "/." + std::string(name) + ".gravesite-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) fail(folder, errno);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  return path;
}

// Puts the finished file `from` in the place of `to`, and keeps its hash.
void put_in_place(Run& run, const std::string& from, const std::string& to) {
  const std::string bytes = read_whole_file(from);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::unlink(from.c_str());
    fail(to, error);
  }
  run.made[file_name(to)] = hash_of(bytes);
}

// Ends the run with the lines of a step that failed. A step that did its
// job may still have lines to tell (tovriga's notes on outlines,
// area-image's count of what it did not draw): they go to standard error
// as the program writes them there.
void check_step(const common::StepEnd& end,
                const std::vector<std::string>& temporaries) {
  if (end.status == 0) {
    (void)common::write_all(2, end.diagnostics);
    return;
  }
  for (const std::string& path : temporaries)
    ::unlink(path.c_str());
  throw StepError{end.diagnostics};
}

// The image of area `letter` in the data folder, when it has one.
std::optional<std::string> image_of(const Run& run, char letter) {
  for (const std::string_view extension : {".png", ".jpg", ".jpeg", ".gif"}) {
    if (std::optional<std::string> path =
            run.files.find(std::string(1, letter) + std::string(extension))) {
      return path;
    }
  }
  return std::nullopt;
}

// The width and height of the image at `path`, from its header; `use`
// says what they were wanted for when they cannot be read.
web::ImageInfo image_info(const std::string& path, const std::string& use) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fail(path, errno);
  web::ImageError error;
  const std::optional<web::ImageInfo> info = web::read_image_info(fd, error);
  ::close(fd);
  if (!info) throw SiteError{path, web::describe(error) + ": " + use};
  return *info;
}

// The size of area `letter`'s image, as tovriga --image reads it.
tovriga::Options::ImageSize image_size_for(const Run& run, char letter,
                                           const std::string& drawing) {
  if (const std::optional<std::string> path = image_of(run, letter)) {
    const web::ImageInfo info =
        image_info(*path, "the map of " + drawing + " cannot be sized from it");
    return {std::to_string(info.width), std::to_string(info.height)};
  }
  const std::string base(1, letter);
  throw SiteError{drawing, "no image " + base + ".png, " + base + ".jpg, " +
                               base + ".jpeg or " + base +
                               ".gif gives the size of its map"};
}

std::size_t line_count(std::string_view bytes) {
  std::size_t count = 0;
  for (const char c : bytes) {
    if (c == '\n') ++count;
  }
  return count;
}

// What to do with a file made from others: make it, or use it as it is.
enum class Plan { kKeep, kMake };

// The map of area `letter`, from `drawing`, into the data folder.
void make_map(Run& run, char letter, const std::string& drawing) {
  const std::string& folder = run.options.folder;
  const std::string map_name = "map" + std::string(1, letter) + ".txt";
  tovriga::Options options;
  options.layers = run.options.layers;
  options.plots = run.options.plots;
  options.image_size = image_size_for(run, letter, file_name(drawing));
  const std::string temporary = temporary_file(folder, map_name);
  const common::Whole digits =
      static_cast<common::Whole>((*run.options.digits)[0] - '0');
  options.given = tovriga::Options::Given{drawing, std::string(1, letter),
                                          digits, temporary};
  check_step(
      common::run_step("gravesite", "TOVRIGA3",
                       [&options] { tovriga::run_with_options(options); }),
      {temporary});
  const std::size_t areas = line_count(read_whole_file(temporary));
  put_in_place(run, temporary, folder + "/" + map_name);
  run.counts.made.push_back("made " + map_name + " from " + file_name(drawing) +
                            ": " + std::to_string(areas) +
                            (areas == 1 ? " area" : " areas"));
}

// Whether the map of `letter` is to be made from `drawing`; `new_image`
// when the area's image is drawn from it in this run, which may give the
// map another size.
Plan plan_map(Run& run, char letter, const std::string& drawing,
              bool new_image) {
  if (run.options.remake) return Plan::kMake;
  const std::string map_name = "map" + std::string(1, letter) + ".txt";
  const std::optional<std::string> map = run.files.find(map_name);
  if (!map) return Plan::kMake;
  if (new_image) {
    if (as_made(run, *map)) return Plan::kMake;
    run.problem(ProblemKind::kStale, file_name(*map), 0,
                "older than " + std::string(1, letter) +
                    ".png, drawn now from " + file_name(drawing) +
                    ", and not as gravesite made it: used as it stands "
                    "(--remake makes it again)");
    return Plan::kKeep;
  }
  const std::optional<std::int64_t> map_time = modified(*map);
  const std::optional<std::int64_t> drawing_time = modified(drawing);
  if (!map_time || !drawing_time || *map_time >= *drawing_time) {
    return Plan::kKeep;
  }
  if (as_made(run, *map)) return Plan::kMake;
  run.problem(ProblemKind::kStale, file_name(*map), 0,
              "older than " + file_name(drawing) +
                  ", and changed since gravesite made it: used as it "
                  "stands (--remake makes it again)");
  return Plan::kKeep;
}

// Whether area `letter`'s image is to be drawn from `drawing`: when the
// area has none, or when the image is the one gravesite drew and the
// drawing is newer or --remake is given. Any other image is the user's
// and used as it stands.
Plan plan_image(const Run& run, char letter, const std::string& drawing) {
  const std::optional<std::string> image = image_of(run, letter);
  if (!image) return Plan::kMake;
  if (!as_made(run, *image)) return Plan::kKeep;
  if (run.options.remake) return Plan::kMake;
  const std::optional<std::int64_t> image_time = modified(*image);
  const std::optional<std::int64_t> drawing_time = modified(drawing);
  return image_time && drawing_time && *image_time < *drawing_time
             ? Plan::kMake
             : Plan::kKeep;
}

// The image <letter>.png of the area, drawn from `drawing` by area-image's
// procedure --width pixels wide, into the data folder.
void make_image(Run& run, char letter, const std::string& drawing) {
  const std::string image_name = std::string(1, letter) + ".png";
  area_image::Options options;
  options.drawing = drawing;
  options.width = run.options.width;
  options.image = temporary_file(run.options.folder, image_name);
  check_step(common::run_step("gravesite", "AREAIMG ",
                              [&options] { area_image::run(options); }),
             {options.image});
  const web::ImageInfo info =
      image_info(options.image, "the image drawn from " + file_name(drawing));
  put_in_place(run, options.image, run.options.folder + "/" + image_name);
  run.counts.made.push_back(
      "made " + image_name + " from " + file_name(drawing) + ": " +
      std::to_string(info.width) + " x " + std::to_string(info.height));
}

// The JPEG pictures of the pictures' folder, by name.
std::vector<std::string> jpeg_names(const Run& run) {
  std::vector<std::string> names;
  for (const std::string& name : run.pictures.names()) {
    if (name.size() > 4 &&
        common::lowers_to(std::string_view(name).substr(name.size() - 4),
                          ".jpg")) {
      names.push_back(name);
    }
  }
  return names;
}

// Why the listing is stale: a picture newer than it, or one it lacks;
// empty when it is not.
std::string listing_staleness(const Run& run, const std::string& listing) {
  const std::optional<std::int64_t> listed_time = modified(listing);
  const PictureList listed = read_picture_list(read_whole_file(listing));
  for (const std::string& name : jpeg_names(run)) {
    if (!listed.find(name)) return "does not list " + name;
    const std::optional<std::int64_t> time =
        modified(run.pictures.folder() + "/" + name);
    if (listed_time && time && *time > *listed_time) {
      return "is older than " + name;
    }
  }
  return {};
}

Plan plan_listing(Run& run) {
  if (run.options.remake)
    return jpeg_names(run).empty() ? Plan::kKeep : Plan::kMake;
  const std::optional<std::string> listing = run.files.find(kListingName);
  if (!listing && jpeg_names(run).empty()) {
    // Most likely the pictures are kept elsewhere.
    run.problem(ProblemKind::kPictureMissing, std::string(kListingName), 0,
                "there is none, and " + run.options.pictures +
                    " holds no JPEG picture to list: the site shows no "
                    "picture (name their folder with --pictures)");
    return Plan::kKeep;
  }
  if (!listing) return Plan::kMake;
  const std::string why = listing_staleness(run, *listing);
  if (why.empty()) return Plan::kKeep;
  if (as_made(run, *listing)) return Plan::kMake;
  run.problem(ProblemKind::kStale, file_name(*listing), 0,
              why + " in " + run.options.pictures +
                  ", and is not as gravesite made it: used as it stands "
                  "(--remake makes it again)");
  return Plan::kKeep;
}

// The listing of the pictures' folder, made in a folder of its own in the
// data folder, then each of its files put in place.
void make_listing(Run& run) {
  const std::string& folder = run.options.folder;
  std::string work = folder + "/.listing.gravesite-XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) fail(folder, errno);
  std::vector<std::string> temporaries;
  for (const std::string_view name : kListingFiles) {
    temporaries.push_back(work + "/" + std::string(name));
  }
  // However the making ends, the work folder goes.
  struct Cleanup {
    const std::string& work;
    const std::vector<std::string>& files;
    ~Cleanup() {
      for (const std::string& path : files)
        ::unlink(path.c_str());
      ::rmdir(work.c_str());
    }
  } cleanup{work, temporaries};
  const make_picdata::PictureListing listing =
      make_picdata::list_pictures({run.options.pictures});
  for (const make_picdata::Problem& problem : listing.problems) {
    run.problem(ProblemKind::kPictureUnlisted, problem.path, 0, problem.what);
  }
  {
    const int fd = ::open(temporaries[0].c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail(temporaries[0], errno);
    write_to(fd, temporaries[0], listing.text);
    if (::close(fd) != 0) fail(temporaries[0], errno);
  }
  check_step(common::run_step("gravesite", "PELDRA2 ",
                              [&work] { peldra2::run_in(work); }),
             {});
  check_step(common::run_step("gravesite", "TALVEN  ",
                              [&work] { talven::run_in(work); }),
             {});
  for (std::size_t i = 0; i < temporaries.size(); ++i) {
    put_in_place(run, temporaries[i],
                 folder + "/" + std::string(kListingFiles[i]));
  }
  run.counts.made.push_back("made orientm.txt from " +
                            std::to_string(listing.pictures) +
                            (listing.pictures == 1 ? " picture" : " pictures") +
                            " in " + run.options.pictures);
}

// The drawings of the data folder, by area letter.
std::vector<std::pair<char, std::string>> drawings(const Run& run) {
  std::vector<std::pair<char, std::string>> found;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    if (const std::optional<std::string> path =
            run.files.find(std::string(1, letter) + ".dxf")) {
      found.emplace_back(letter, *path);
    }
  }
  return found;
}

}  // namespace

std::uint64_t hash_of(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3;
  }
  return hash;
}

std::string format_state(std::string_view first_line, const MadeHashes& made) {
  std::string out(first_line);
  char hex[17];
  for (const auto& [name, hash] : made) {
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(hash));
    out += std::string(kMadeMark) + hex + " " + name + "\n";
  }
  return out;
}

MadeHashes parse_state(std::string_view bytes) {
  MadeHashes made;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.starts_with(kMadeMark) || line.size() < kMadeMark.size() + 18 ||
        line[kMadeMark.size() + 16] != ' ') {
      continue;
    }
    std::uint64_t hash = 0;
    bool hex = true;
    for (const char c : line.substr(kMadeMark.size(), 16)) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : -1;
      if (digit < 0) hex = false;
      hash = hash << 4 | static_cast<std::uint64_t>(digit < 0 ? 0 : digit);
    }
    if (hex) made[std::string(line.substr(kMadeMark.size() + 17))] = hash;
  }
  return made;
}

void make_missing(Run& run) {
  // What was made before and is still as made stays in the state file.
  for (const auto& [name, hash] : run.old_made) {
    const std::optional<std::string> path = run.files.find(name);
    if (path && as_made(run, *path)) run.made[name] = hash;
  }
  // Every plan first, so that a map to make without --digits stops the
  // run before anything is made; then the images, which size the maps.
  struct AreaPlan {
    char letter;
    std::string drawing;
    Plan image;
    Plan map;
  };
  std::vector<AreaPlan> plans;
  for (const auto& [letter, drawing] : drawings(run)) {
    const Plan image = plan_image(run, letter, drawing);
    const Plan map = plan_map(run, letter, drawing, image == Plan::kMake);
    if (map == Plan::kMake && !run.options.digits) {
      throw UsageError{"the map of " + file_name(drawing) +
                       " is to be made: name the digits of a grave number "
                       "with --digits"};
    }
    plans.push_back({letter, drawing, image, map});
  }
  // The state file that would tell an image drawn here from one of the
  // user's is written only with the site: when a later step fails, the
  // images drawn go again, so that the next run does not take them for
  // the user's and keep them for good.
  struct DrawnImages {
    std::vector<std::string> paths;
    bool kept = false;
    ~DrawnImages() {
      if (kept) return;
      for (const std::string& path : paths)
        ::unlink(path.c_str());
    }
  } drawn;
  for (const AreaPlan& plan : plans) {
    if (plan.image == Plan::kMake) {
      make_image(run, plan.letter, plan.drawing);
      drawn.paths.push_back(run.options.folder + "/" + plan.letter + ".png");
    }
  }
  bool any = !drawn.paths.empty();
  if (any) run.files = FolderFiles(run.options.folder);
  for (const AreaPlan& plan : plans) {
    if (plan.map == Plan::kMake) {
      make_map(run, plan.letter, plan.drawing);
      any = true;
    }
  }
  if (plan_listing(run) == Plan::kMake) {
    make_listing(run);
    any = true;
  }
  drawn.kept = true;
  if (any) {
    run.files = FolderFiles(run.options.folder);
    if (run.options.pictures == run.options.folder) run.pictures = run.files;
  }
}

}  // namespace gravesite
