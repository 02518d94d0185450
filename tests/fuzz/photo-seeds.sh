#!/bin/sh
# Writes the seed corpora of the photo decoders' fuzz targets with the
# formats' own tools: small pictures of the colour models each format has,
# so mutations start from every branch of a decoder.
#
#   photo-seeds.sh OUTDIR    writes OUTDIR/png, webp, gif, tiff and heif, and
#                            OUTDIR/colour: profiles Debian ships (RGB and grey)
set -eu
out="$1"
mkdir -p "$out/png" "$out/webp" "$out/gif" "$out/tiff" "$out/heif" "$out/colour"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
convert -size 13x9 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel "$tmp/rgba.png"
convert -size 13x9 gradient:red-blue "$tmp/rgb.png"
p="$out/png"
convert "$tmp/rgba.png" "$p/rgba16.png"
convert "$tmp/rgba.png" -depth 8 PNG32:"$p/rgba8.png"
convert "$tmp/rgb.png" -depth 8 -colors 16 PNG8:"$p/palette.png"
convert "$tmp/rgb.png" -colorspace Gray -depth 8 "$p/grey.png"
convert "$tmp/rgb.png" -colorspace Gray -threshold 50% -depth 1 "$p/grey1.png"
convert "$tmp/rgba.png" -depth 8 -interlace PNG PNG32:"$p/interlaced.png"
# 16-bit with a small profile: the deep rows converted before narrowing.
adobe=/usr/share/color/icc/compatibleWithAdobeRGB1998.icc
convert "$tmp/rgba.png" -depth 16 -profile "$adobe" "$p/rgba16-profile.png"
convert "$tmp/rgb.png" -colorspace Gray -depth 16 -profile /usr/share/color/icc/Gray.icc "$p/grey16-profile.png"
cp "$p/rgba8.png" "$p/exif.png" && exiftool -q -q -overwrite_original -Orientation#=6 "$p/exif.png"
w="$out/webp"
convert "$tmp/rgba.png" -depth 8 PNG32:"$tmp/rgba8.png"
cwebp -quiet -lossless "$tmp/rgba8.png" -o "$w/lossless.webp"
cwebp -quiet -q 60 "$tmp/rgba8.png" -o "$w/lossy-alpha.webp"
cwebp -quiet -q 60 "$tmp/rgb.png" -o "$w/lossy.webp"
cp "$w/lossy.webp" "$w/exif.webp" && exiftool -q -q -overwrite_original -Orientation#=8 "$w/exif.webp"
g="$out/gif"
convert "$tmp/rgb.png" "$g/plain.gif"
convert "$tmp/rgba.png" -channel A -threshold 50% +channel -interlace GIF "$g/transparent-interlaced.gif"
convert -delay 10 "$tmp/rgb.png" -page +3+2 "$tmp/rgba.png" -resize 50% "$g/animated.gif"
t="$out/tiff"
convert "$tmp/rgb.png" -depth 8 -compress lzw "$t/rgb-lzw.tif"
convert "$tmp/rgba.png" -compress zip "$t/rgba16-zip.tif"
convert "$tmp/rgb.png" -depth 8 -colorspace CMYK "$t/cmyk.tif"
convert "$tmp/rgb.png" -depth 8 -type Palette "$t/palette.tif"
convert "$tmp/rgb.png" -depth 8 -define tiff:tile-geometry=16x16 -interlace Plane "$t/tiled-planar.tif"
convert "$tmp/rgb.png" -depth 8 -compress jpeg "$t/jpeg.tif"
convert "$tmp/rgb.png" -depth 8 -orient RightTop "$t/orient.tif"
convert "$tmp/rgba.png" -depth 16 -profile "$adobe" -compress zip "$t/rgba16-profile.tif"
h="$out/heif"
heif-enc -q 30 "$tmp/rgb.png" -o "$h/plain.heic" >/dev/null
heif-enc -q 30 -b 10 "$tmp/rgba.png" -o "$h/alpha10.heic" >/dev/null
convert "$tmp/rgba.png" -depth 16 -profile "$adobe" "$tmp/rgba16-profile.png"
heif-enc -q 30 -b 10 "$tmp/rgba16-profile.png" -o "$h/profile10.heic" >/dev/null
avifenc -s 10 --min 20 --max 40 "$tmp/rgba.png" "$h/alpha.avif" >/dev/null
# Cropped, turned and mirrored: the transforms read from the boxes.
avifenc -s 10 --min 20 --max 40 --crop 2,2,10,6 --irot 1 --imir 0 "$tmp/rgb.png" "$h/turned.avif" >/dev/null
c="$out/colour"
for icc in /usr/share/color/icc/colord/sRGB.icc /usr/share/color/icc/colord/SwappedRedAndGreen.icc \
  /usr/share/color/icc/colord/ProPhotoRGB.icc /usr/share/color/icc/Gray.icc; do
  [ -f "$icc" ] && cp "$icc" "$c/"
done
# A JPEG's head with its profile in APP2 segments.
convert "$tmp/rgb.png" -profile /usr/share/color/icc/colord/ProPhotoRGB.icc -quality 50 "$c/app2.jpg"
