#!/usr/bin/env bash
# The template a paint program keeps: phosphor-make --template of a logo,
# its picture.png and font.png opened and saved by ImageMagick (as it is,
# as PNG8, as true colour), gives the advert the logo made, byte for byte.
#   make_template_test.sh phosphor-make phosphor-logo-check
set -euo pipefail
make_tool="$1"
logos_tool="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed (Debian package imagemagick)" >&2; exit 1; }

mkdir "$work/logos"
"$logos_tool" cases "$work/logos"
status=0
for logo in flat_pixel_art.png gradient_diffuse.png photo_jpeg.jpg outline_on_transparency.png; do
  name="${logo%.*}"
  options=()
  [[ $name == gradient_diffuse ]] && options=(--dither diffuse)
  "$make_tool" --logo "$work/logos/$logo" "${options[@]}" --tint amber --out "$work/$name"
  "$make_tool" --logo "$work/logos/$logo" "${options[@]}" --template "$work/$name-template"
  t="$work/$name-template"
  for form in as-is PNG8 PNG24; do
    case $form in
      as-is) convert "$t/picture.png" "$t/picture-$form.png"; convert "$t/font.png" "$t/font-$form.png" ;;
      *) convert "$t/picture.png" "$form:$t/picture-$form.png"; convert "$t/font.png" "$form:$t/font-$form.png" ;;
    esac
    "$make_tool" --picture "$t/picture-$form.png" --font "$t/font-$form.png" --message "$t/message.txt" \
      --tint amber --out "$work/$name-$form"
    if cmp -s "$work/$name/PHOSPHOR.advert" "$work/$name-$form/PHOSPHOR.advert"; then
      echo "$name: the template saved by ImageMagick ($form) gives the same advert"
    else
      echo "$name: the template saved by ImageMagick ($form) gives another advert" >&2
      status=1
    fi
  done
done
exit $status
