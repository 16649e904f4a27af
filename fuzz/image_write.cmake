# The image writer of common/: adds and scratches keep the BAM exact.
orvex_fuzzer(fuzz_image_write orvex_common)
