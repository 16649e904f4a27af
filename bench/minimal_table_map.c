/* The baseline of the BASIC text benchmark: reads a file, maps every byte
 * through a 256-entry table and writes the result, as little as a converter
 * of bytes to text can do. Usage: minimal_table_map IN OUT */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* in = fopen(argv[1], "rb");
  if (in == NULL) return 1;
  static unsigned char buffer[1 << 20];
  const size_t n = fread(buffer, 1, sizeof buffer, in);
  fclose(in);
  unsigned char table[256];
  for (int i = 0; i < 256; ++i) table[i] = (unsigned char)(i >= 0x41 && i <= 0x5A ? i + 0x20 : i);
  for (size_t i = 0; i < n; ++i) buffer[i] = table[buffer[i]];
  FILE* out = fopen(argv[2], "wb");
  if (out == NULL) return 1;
  if (fwrite(buffer, 1, n, out) != n || fclose(out) != 0) return 1;
  return 0;
}
