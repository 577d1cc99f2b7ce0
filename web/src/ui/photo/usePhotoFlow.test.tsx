import { act, cleanup, fireEvent } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../api/apiError';
import { textsFor, type TextKey } from '../../i18n';
import type { PhotoCropDialogProps } from './PhotoCropDialog';
import { usePhotoFlow } from './usePhotoFlow';

const en = textsFor('en');

function mount(
  account = { uploadAvatar: vi.fn(async (_: Blob) => {}), removeAvatar: vi.fn(async () => {}) },
  errorKey?: (error: unknown) => TextKey,
) {
  const errors: (TextKey | null)[] = [];
  const toasts: string[] = [];
  let flow!: ReturnType<typeof usePhotoFlow>;
  function Owner() {
    flow = usePhotoFlow({ account, onToast: (s) => toasts.push(s), onError: (k) => errors.push(k), errorKey });
    return (
      <div>
        {flow.fileInput}
        {flow.cropDialog}
      </div>
    );
  }
  const view = render(<Owner />);
  const input = view.container.querySelector<HTMLInputElement>('input[type=file]')!;
  const pick = (size: number, type = 'image/png') => {
    const file = new File([new Uint8Array(size)], 'p.png', { type });
    Object.defineProperty(input, 'files', { configurable: true, value: [file] });
    input.value = '';
    fireEvent.change(input);
  };
  return { account, errors, toasts, input, pick, flow: () => flow };
}

describe('the photo flow', () => {
  afterEach(cleanup);

  it.each([
    [12_000_001, 'errPhotoBig', false],
    [12_000_000, null, true],
  ])('a picture of %d bytes: error %s, crop dialog %s', (size, error, opens) => {
    const { errors, pick } = mount();
    pick(size);
    expect(errors).toEqual([error]);
    expect(document.querySelector('.crop-modal') !== null).toBe(opens);
  });

  it.each([
    ['a text file', 'text/plain', ['photoHintShort'], false],
    ['a file of no named type, left to the picture reader', '', [null], true],
  ])('%s: error %j, crop dialog %s', (_, type, errors, opens) => {
    const owner = mount();
    owner.pick(10, type);
    expect(owner.errors).toEqual(errors);
    expect(document.querySelector('.crop-modal') !== null).toBe(opens);
  });

  it('a picture that cannot be read closes the crop dialog and says which pictures are taken', () => {
    const owner = mount();
    owner.pick(10);
    const dialog = owner.flow().cropDialog!.props as PhotoCropDialogProps;
    act(() => dialog.onUnreadable());
    expect(owner.flow().cropDialog).toBeNull();
    expect(owner.errors).toEqual([null, 'photoHintShort']);
  });

  it('an input that accepts pictures, its click from choose, and the dialog gone on cancel', () => {
    const { input, pick, flow } = mount();
    expect(input.accept).toBe('image/*');
    const click = vi.spyOn(input, 'click');
    act(() => flow().choose());
    expect(click).toHaveBeenCalled();
    pick(10);
    fireEvent.click(document.querySelector('.modal-x')!);
    expect(document.querySelector('.crop-modal')).toBeNull();
  });

  it('uploads the crop as avatar.jpg while flagged, then reports success or the mapped failure', async () => {
    for (const [failure, toasts, errors] of [
      // A success also ends what an earlier failure said.
      [null, [en.photoSaved], [null, null]],
      [new ApiError('bad_handle', 400), [], [null, 'errBadHandle']],
      [new ApiError('server_error', 500), [], [null, 'errNetwork']],
      [new TypeError('boom'), [], [null, 'errNetwork']],
    ] as const) {
      let settle!: () => void;
      const uploadAvatar = vi.fn((_: Blob) => new Promise<void>((resolve, reject) => (settle = () => (failure ? reject(failure) : resolve()))));
      const owner = mount({ uploadAvatar, removeAvatar: vi.fn(async () => {}) });
      owner.pick(10);
      // The dialog's encoding needs a real canvas (browser tests); its result is handed on here.
      const dialog = owner.flow().cropDialog!.props as PhotoCropDialogProps;
      act(() => dialog.onDone(new Blob(['jpeg'], { type: 'image/jpeg' })));
      expect(owner.flow().cropDialog).toBeNull();
      expect(owner.flow().uploading).toBe(true);
      const sent = uploadAvatar.mock.calls[0]![0] as File;
      expect([sent.name, sent.type, await sent.text()]).toEqual(['avatar.jpg', 'image/jpeg', 'jpeg']);
      await act(async () => settle());
      expect(owner.flow().uploading).toBe(false);
      expect(owner.toasts).toEqual(toasts);
      expect(owner.errors).toEqual(errors);
      cleanup();
    }
  });

  it('removes at once and shows a failure', async () => {
    let fails = true;
    const removeAvatar = vi.fn(async () => {
      if (fails) throw new ApiError('network', 0);
    });
    const owner = mount({ uploadAvatar: vi.fn(async () => {}), removeAvatar });
    await act(async () => owner.flow().remove());
    expect(removeAvatar).toHaveBeenCalledTimes(1);
    expect(owner.errors).toEqual(['errNetwork']);
    // A removal that then succeeds ends the failure's line.
    fails = false;
    await act(async () => owner.flow().remove());
    expect(owner.errors).toEqual(['errNetwork', null]);
  });

  it.each([
    ['the profile card\'s table', undefined, 'errNetwork'],
    ['the host\'s own table', (e: unknown) => (e instanceof ApiError && e.code === 'rate_limited' ? 'errTooMany' : 'errNetwork') as TextKey, 'errTooMany'],
  ])('tells a refused removal by %s', async (_table, errorKey, shown) => {
    const removeAvatar = vi.fn(async () => {
      throw new ApiError('rate_limited', 429);
    });
    const owner = mount({ uploadAvatar: vi.fn(async () => {}), removeAvatar }, errorKey);
    await act(async () => owner.flow().remove());
    expect(owner.errors).toEqual([shown]);
  });
});
