/* The least a lister of one directory must do, as a yardstick for oxlist:
 * read the directory, sort the names, and for each entry stat it, open it,
 * read its first 48 bytes, close it and print one line. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int compareNames(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  DIR* dir = opendir(argv[1]);
  if (dir == NULL) {
    perror(argv[1]);
    return 1;
  }
  size_t count = 0, room = 1024;
  char** names = malloc(room * sizeof *names);
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    if (count == room) names = realloc(names, (room *= 2) * sizeof *names);
    names[count++] = strdup(entry->d_name);
  }
  closedir(dir);
  qsort(names, count, sizeof *names, compareNames);

  const int dirFd = open(argv[1], O_RDONLY | O_DIRECTORY);
  long long total = 0;
  for (size_t i = 0; i < count; ++i) {
    struct stat st;
    if (fstatat(dirFd, names[i], &st, 0) != 0) continue;
    unsigned char header[48] = {0};
    int container = 0;
    if (S_ISREG(st.st_mode)) {
      const int fd = openat(dirFd, names[i], O_RDONLY);
      if (fd >= 0) {
        container = read(fd, header, sizeof header) >= 4 && memcmp(header, "C64\x01", 4) == 0;
        close(fd);
      }
    }
    struct tm when;
    localtime_r(&st.st_mtime, &when);
    total += st.st_size;
    printf("%-13s %10lld %02d-%02d-%02d %2d:%02d %s\n", names[i], (long long)st.st_size, when.tm_mday, when.tm_mon + 1,
           when.tm_year % 100, when.tm_hour, when.tm_min,
           S_ISDIR(st.st_mode) ? "<DIR>"
           : container         ? (const char*)header + 31
                               : "");
    free(names[i]);
  }
  printf("%zu entries, %lld bytes\n", count, total);
  free(names);
  close(dirFd);
  return 0;
}
