import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { render } from '../testRender';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../api/apiError';
import { textsFor } from '../../i18n';

const sent = vi.hoisted(() => ({ fields: [] as unknown[], reply: (): Promise<unknown> => Promise.resolve({}) }));
vi.mock('../../page/api', () => ({
  roomApi: {
    feedback: (fields: unknown) => {
      sent.fields.push(fields);
      return sent.reply();
    },
  },
}));
const { BugReportDialog } = await import('./BugReportDialog');

afterEach(() => {
  cleanup();
  sent.fields = [];
});

const t = textsFor('en');

function mount() {
  const calls: string[] = [];
  render(<BugReportDialog context="room room QZ7K2M" onClose={() => calls.push('close')} onToast={(x) => calls.push(`toast ${x}`)} />);
  const area = screen.getByPlaceholderText(t.reportPlaceholder) as HTMLTextAreaElement;
  const send = screen.getByRole('button', { name: t.reportSend }) as HTMLButtonElement;
  return { calls, area, send };
}
const submit = () => act(async () => void fireEvent.submit(document.querySelector('.modal form')!));

describe('the bug report', () => {
  it('sends the trimmed text with the version, the platform and the context, then says so and closes', async () => {
    const { calls, area, send } = mount();
    expect([document.activeElement, area.maxLength, area.getAttribute("rows")]).toEqual([area, 4000, "6"]);
    fireEvent.change(area, { target: { value: '  \n ' } });
    expect(send.disabled).toBe(true);
    await submit();
    expect(sent.fields).toEqual([]);
    fireEvent.change(area, { target: { value: '  The mic stays red.\n' } });
    await submit();
    expect(sent.fields).toEqual([
      { message: 'The mic stays red.', version: '0.1.63', platform: `web ${navigator.platform} ${navigator.language}`, context: 'room room QZ7K2M' },
    ]);
    expect(calls).toEqual([`toast ${t.reportSent}`, 'close']);
  });

  it.each([
    ['rate_limited', t.errTooMany],
    ['server_error', t.errNetwork],
    ['network', t.errNetwork],
  ])('keeps the text when the service answers %s', async (code, shown) => {
    sent.reply = () => Promise.reject(new ApiError(code, 429));
    const { calls, area, send } = mount();
    fireEvent.change(area, { target: { value: 'It broke.' } });
    await submit();
    expect([document.querySelector('.error')?.textContent, area.value, send.disabled, calls]).toEqual([shown, 'It broke.', false, []]);
  });

  it('shows "…" and sends once while a report is on its way', async () => {
    let answer!: () => void;
    sent.reply = () => new Promise((r) => (answer = () => r({})));
    const { area, send } = mount();
    fireEvent.change(area, { target: { value: 'Twice?' } });
    await submit();
    await submit();
    expect([send.textContent, send.disabled, sent.fields.length]).toEqual(['…', true, 1]);
    await act(async () => answer());
  });

  it('closes on Escape, the close buttons and the backdrop, but not for a click inside', () => {
    const { calls } = mount();
    fireEvent.click(document.querySelector('.modal .lead')!);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    for (const b of screen.getAllByRole('button', { name: t.close })) fireEvent.click(b);
    expect(calls).toEqual(['close', 'close', 'close', 'close']);
  });
});
