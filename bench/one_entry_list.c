/* The least a DIR-style listing of a small directory must do, as the
 * yardstick for one oxlist call: the volume label (the file system's device
 * among /dev/disk/by-label), the serial number (statfs), the free space
 * (statvfs), then the directory's entries, each looked at, opened and read,
 * one line each.
 *   one_entry_list DIRECTORY */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static const char* volumeLabel(const char* directory, char* label, size_t room) {
  struct stat dir;
  DIR* labels = opendir("/dev/disk/by-label");
  label[0] = '\0';
  if (labels == NULL || stat(directory, &dir) != 0) {
    if (labels != NULL) closedir(labels);
    return label;
  }
  for (struct dirent* entry; (entry = readdir(labels)) != NULL;) {
    struct stat device;
    if (fstatat(dirfd(labels), entry->d_name, &device, 0) == 0 && S_ISBLK(device.st_mode) &&
        device.st_rdev == dir.st_dev) {
      snprintf(label, room, "%s", entry->d_name);
      break;
    }
  }
  closedir(labels);
  return label;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  char label[256];
  struct statfs fs;
  struct statvfs vfs;
  if (statfs(argv[1], &fs) != 0 || statvfs(argv[1], &vfs) != 0) {
    perror(argv[1]);
    return 1;
  }
  unsigned serial;
  memcpy(&serial, &fs.f_fsid, sizeof serial);
  printf(" Volume in drive D is %s\n Volume Serial Number is %04X-%04X\n\n", volumeLabel(argv[1], label, sizeof label),
         serial >> 16, serial & 0xFFFF);
  DIR* dir = opendir(argv[1]);
  if (dir == NULL) return 1;
  int count = 0;
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    struct stat st;
    if (entry->d_name[0] == '.' || fstatat(dirfd(dir), entry->d_name, &st, 0) != 0) continue;
    unsigned char header[48] = {0};
    const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY);
    if (fd >= 0) {
      if (read(fd, header, sizeof header) < 0) header[0] = 0;
      close(fd);
    }
    struct tm when;
    localtime_r(&st.st_mtime, &when);
    printf("%-13s %10lld %02d-%02d-%02d %2d:%02d %s\n", entry->d_name, (long long)st.st_size, when.tm_mday,
           when.tm_mon + 1, when.tm_year % 100, when.tm_hour, when.tm_min,
           memcmp(header, "C64\x01", 4) == 0 ? (const char*)header + 31 : "");
    ++count;
  }
  closedir(dir);
  printf("%d file(s)\n%llu bytes free\n", count, (unsigned long long)vfs.f_bavail * vfs.f_frsize);
  return 0;
}
