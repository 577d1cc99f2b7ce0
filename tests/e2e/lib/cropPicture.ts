// In-page code is passed as text: the page has none of the helpers the test's compiler adds.
/** A 300 × 900 PNG whose red grows downwards and green rightwards, so any square tells where it was cut. */
export const PAINT_PICTURE = `(async () => {
  const canvas = document.createElement('canvas');
  canvas.width = 300;
  canvas.height = 900;
  const c = canvas.getContext('2d');
  const pixels = c.createImageData(300, 900);
  for (let y = 0; y < 900; y++)
    for (let x = 0; x < 300; x++) pixels.data.set([Math.round((y / 899) * 255), Math.round((x / 299) * 255), 128, 255], (y * 300 + x) * 4);
  c.putImageData(pixels, 0, 0);
  const blob = await new Promise((done) => canvas.toBlob(done, 'image/png'));
  return Array.from(new Uint8Array(await blob.arrayBuffer()));
})()`;
/** Decodes a JPEG and measures how far it is from the picture's square of 300 starting at each row given. */
export const COMPARE_SQUARES = `async (b64, tops) => {
  const image = new Image();
  image.src = 'data:image/jpeg;base64,' + b64;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const c = canvas.getContext('2d');
  c.drawImage(image, 0, 0);
  const px = c.getImageData(0, 0, canvas.width, canvas.height).data;
  const errorFor = (top) => {
    let sum = 0;
    let n = 0;
    for (let v = 4; v < 128; v += 8)
      for (let u = 4; u < 128; u += 8) {
        const sx = ((u + 0.5) * 300) / 128;
        const sy = top + ((v + 0.5) * 300) / 128;
        const i = (v * 128 + u) * 4;
        sum += Math.abs(px[i] - (sy / 899) * 255) + Math.abs(px[i + 1] - (sx / 299) * 255);
        n += 2;
      }
    return sum / n;
  };
  return { size: [image.naturalWidth, image.naturalHeight], moved: errorFor(tops[0]), unmoved: errorFor(tops[1]) };
}`;
