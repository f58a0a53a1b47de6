#!/usr/bin/env bash
# The image reprojection benchmark against gdalwarp on the same picture and projections, in one run.
#
#   bench/reproject_compare.sh [path/to/reproject_bench] [repeats]
#
# Runs reproject_bench (nearest and bilinear, one thread and all), has it write its 1920 x 1080
# web Mercator source with a world file, then times gdalwarp into UTM zone 32 over the same
# target rectangle and size, with the same two samplings and thread counts (the best of the
# repeats). Installs gdal-bin (Debian) when it is missing; the tests do not need it. Prints the
# load average and core count: on a shared machine, read the figures as ratios.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH=${1:-$HERE/../build/bench/bin/reproject_bench}
REPEATS=${2:-5}
if ! command -v gdalwarp >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends gdal-bin >/dev/null
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
"$BENCH" --benchmark_filter='Reproject|CopyTarget|ProjEveryPixel' --benchmark_repetitions="$REPEATS" \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_min|_median|Benchmark|---' || true
read -r X0 Y0 X1 Y1 < <("$BENCH" --write-source="$WORK")
best() {
  local best=999999
  for _ in $(seq "$REPEATS"); do
    rm -f "$WORK/out.tif"
    local start end ms
    start=$(date +%s%N)
    gdalwarp -q -overwrite -s_srs EPSG:3857 -t_srs EPSG:32632 -te "$X0" "$Y0" "$X1" "$Y1" -ts 1920 1080 \
      -r "$1" -wo NUM_THREADS="$2" -multi -of GTiff "$WORK/source.bmp" "$WORK/out.tif"
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}
for r in near bilinear; do
  for t in 1 ALL_CPUS; do
    echo "gdalwarp -r $r NUM_THREADS=$t: $(best "$r" "$t") ms (best of $REPEATS, whole program run)"
  done
done
