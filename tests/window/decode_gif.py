"""Decodes a GIF with Pillow's own GIF reader, which shares no code with the
giflib that the game encodes with. Writes every frame as a PNG into a
folder and prints the GIF's size and each frame's delay:
    size WIDTH HEIGHT
    frame INDEX DELAY_MS
Exits with status 1 when the file does not decode to the end."""
import sys

from PIL import Image


def main(path, out_dir):
    with Image.open(path) as gif:
        if gif.format != "GIF":
            raise SystemExit(f"{path}: not a GIF but {gif.format}")
        print(f"size {gif.width} {gif.height}")
        for index in range(gif.n_frames):
            gif.seek(index)
            frame = gif.convert("RGB")
            frame.save(f"{out_dir}/frame{index:04d}.png")
            print(f"frame {index} {gif.info.get('duration', 0)}")


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except (OSError, EOFError, SyntaxError) as error:
        print(f"cannot decode: {error}", file=sys.stderr)
        sys.exit(1)
