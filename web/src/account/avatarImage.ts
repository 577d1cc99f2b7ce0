const SIDE = 128;
const QUALITY = 0.86;

/** The photo steps of an upload, apart so that the account logic runs without a canvas. */
export interface AvatarImages {
  /** The picture's centre square as a 128 × 128 JPEG data address. */
  square128(file: Blob): Promise<string>;
  /** Resolves once the address has loaded or failed, or after `maxMs`. */
  waitForLoad(url: string, maxMs: number): Promise<void>;
}

/** The largest centred square: offset by half the difference along the longer side. */
export function centreSquare(width: number, height: number): { x: number; y: number; side: number } {
  const side = Math.min(width, height);
  return { x: (width - side) / 2, y: (height - side) / 2, side };
}

export const browserAvatarImages: AvatarImages = {
  async square128(file) {
    const bitmap = await createImageBitmap(file);
    try {
      const { x, y, side } = centreSquare(bitmap.width, bitmap.height);
      const canvas = document.createElement('canvas');
      canvas.width = SIDE;
      canvas.height = SIDE;
      const context = canvas.getContext('2d');
      if (!context) throw new Error('no 2d canvas');
      context.drawImage(bitmap, x, y, side, side, 0, 0, SIDE, SIDE);
      return canvas.toDataURL('image/jpeg', QUALITY);
    } finally {
      bitmap.close();
    }
  },

  waitForLoad(url, maxMs) {
    return new Promise((done) => {
      const image = new Image();
      const timer = setTimeout(done, maxMs);
      image.onload = image.onerror = () => {
        clearTimeout(timer);
        done();
      };
      image.src = url;
    });
  },
};
